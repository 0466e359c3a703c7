# Draws a GDSII cell as a PNG with KLayout in batch mode, as the README shows it:
#   klayout -b -r tools/render-cell.py -rd path=cell.gds -rd png=images/layout-cell.png
# (top metal 1/0, underpass 2/0, lowest metal 3/0 (shield, guard ring), cuts 100/0, pin shapes 64/0,
# labels 63/0)
import pya
view = pya.LayoutView()
view.load_layout(path, False)
view.max_hier()
view.set_config("background-color", "#ffffff")
view.set_config("grid-visible", "false")
view.set_config("text-font", "1")
view.set_config("default-text-size", "6")
view.set_config("apply-text-trans", "false")
view.set_config("text-color", "#000000")
view.clear_layers()
for source, color, pattern, name in [("2/0", 0xd04030, 9, "underpass"), ("1/0", 0x3060d0, 5, "top metal"),
                                     ("100/0", 0x000000, 0, "cuts"), ("64/0", 0x10a040, 1, "pins"),
                                     ("63/0", 0x000000, 1, "labels"), ("3/0", 0x808080, 2, "shield and ring")]:
    lp = pya.LayerPropertiesNode()
    lp.source = source
    lp.name = name
    lp.fill_color = color
    lp.frame_color = color
    lp.dither_pattern = pattern
    lp.width = 1
    view.insert_layer(view.end_layers(), lp)
view.zoom_fit()
view.save_image(png, 900, 820)
