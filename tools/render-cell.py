# Draws a GDSII cell as a PNG with KLayout in batch mode, as the README shows it:
#   klayout -b -r tools/render-cell.py -rd path=cell.gds -rd png=images/layout-cell.png
# Every layer of the file in KLayout's own colours, the labels (the pins) in black.
# (Layer properties set by hand came out in other colours and without the
# labels in batch mode: the layers are taken as KLayout adds them.)
import pya
view = pya.LayoutView()
view.load_layout(path, True)
view.max_hier()
view.set_config("background-color", "#ffffff")
view.set_config("grid-visible", "false")
view.set_config("text-font", "1")
view.set_config("default-text-size", "6")
view.set_config("apply-text-trans", "false")
view.set_config("text-color", "#000000")
view.zoom_fit()
view.save_image(png, 900, 820)
