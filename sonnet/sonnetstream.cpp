#include "sonnetstream.h"

#include <QChar>
#include <QLocale>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Integers in decimal only, as QString::toLongLong(ok, 10) takes them: an
// optional sign, digits, nothing else, within 64 bits.
bool parseInteger(std::string_view word, qint64* value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first == '-')
            return false;
    }
    qint64 v = 0;
    const auto [end, error] = std::from_chars(first, last, v, 10);
    if (error != std::errc() || end != last || first == last)
        return false;
    *value = v;
    return true;
}

// Numbers as QString::toDouble takes them in the C locale. Plain decimal
// words (digits, point, sign, exponent) convert here; the few others that
// can be numbers (a leading plus, results out of range) go to Qt itself, so
// both agree on every word.
bool parseDouble(std::string_view word, double* value)
{
    if (word.empty())
        return false;
    bool plain = word.front() != '+';
    for (const char c : word) {
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+')
            continue;
        plain = false;
        std::string_view name = word;
        if (name.front() == '+' || name.front() == '-')
            name.remove_prefix(1);
        if (name.size() != 3 || (qstrnicmp(name.data(), "inf", 3) != 0 && qstrnicmp(name.data(), "nan", 3) != 0))
            return false;
        break;
    }
    if (plain) {
        double v = 0;
        const char* last = word.data() + word.size();
        const auto [end, error] = std::from_chars(word.data(), last, v);
        if (error == std::errc()) {
            if (end != last)
                return false;
            *value = v;
            return true;
        }
        if (error != std::errc::result_out_of_range)
            return false;
    }
    bool ok = false;
    const double v = QString::fromLatin1(word.data(), qsizetype(word.size())).toDouble(&ok);
    if (ok)
        *value = v;
    return ok;
}

// Qt rounds a value that lies exactly halfway between two results away
// from zero, std::to_chars to the even one. Whether the value might be such a
// tie at that many significant digits (checked on the correctly rounded
// 17-digit form, in which an exact tie shows as a 5 followed by zeros).
bool mayBeTie(double value, int digits)
{
    char text[40];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 16);
    if (error != std::errc())
        return true;
    const char* mantissa = text + (text[0] == '-' ? 1 : 0);
    // d.ddddddddddddddddde..: significant digit k (from 0) stands at k + 1 for k >= 1.
    const char* next = mantissa + digits + 1;
    if (*next != '5')
        return false;
    for (const char* p = next + 1; p < end && *p != 'e'; ++p) {
        if (*p != '0')
            return false;
    }
    return true;
}

// Fixed with 7 decimals, written from out on; the end of the text, or null
// (nothing meant to be kept written) when Qt has to write the value. Below
// 1e8 the value is counted in units of 1e-7: the scaled value stays below
// 2^53 and lies within half a unit in its last place of the exact product,
// far less than the margin, so rounding it rounds the exact value the same
// way. Values near a tie (Qt rounds those away from zero) and all others go
// through Qt. Zero of either sign is written without sign, a negative value
// that rounds to zero with it, as a text stream writes them.
char* writeFixed(double value, char* out)
{
    static const char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                "8081828384858687888990919293949596979899";
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e8))
        return nullptr;
    const double scaled = magnitude * 1e7;
    const auto whole = std::uint64_t(scaled); // the floor: scaled is not negative
    const double fraction = scaled - double(whole);
    if (std::fabs(fraction - 0.5) <= 1e-15 * scaled)
        return nullptr;
    const std::uint64_t units = whole + (fraction > 0.5 ? 1 : 0);
    const auto decimals = std::uint32_t(units % 10000000);
    // At most 1e8: a value just below it rounds up to nine digits.
    auto integer = std::uint32_t(units / 10000000);
    if (value < 0)
        *out++ = '-';
    int digits = 0;
    if (integer < 10000)
        digits = integer < 100 ? (integer < 10 ? 1 : 2) : (integer < 1000 ? 3 : 4);
    else if (integer < 100000000)
        digits = integer < 1000000 ? (integer < 100000 ? 5 : 6) : (integer < 10000000 ? 7 : 8);
    else
        digits = 9;
    char* p = out + digits;
    while (integer >= 100) {
        p -= 2;
        std::memcpy(p, pairs + 2 * (integer % 100), 2);
        integer /= 100;
    }
    if (integer >= 10)
        std::memcpy(p - 2, pairs + 2 * integer, 2);
    else
        p[-1] = char('0' + integer);
    out += digits;
    out[0] = '.';
    out[1] = char('0' + decimals / 1000000);
    const std::uint32_t rest = decimals % 1000000;
    std::memcpy(out + 2, pairs + 2 * (rest / 10000), 2);
    std::memcpy(out + 4, pairs + 2 * (rest / 100 % 100), 2);
    std::memcpy(out + 6, pairs + 2 * (rest % 100), 2);
    return out + 8;
}

// Longest text of writeFixed: sign, nine digits, point, seven decimals.
constexpr int fixedLength = 18;

} // namespace

// ---------------------------------------------------------------- reader

cSonReader::cSonReader(std::string_view bytes, cSonEncoding encoding)
    : data(bytes)
    , enc(encoding)
{
}

// The length of the blank (a space character as QChar::isSpace has it) that
// starts at the byte, 0 for any other character.
std::size_t cSonReader::blankLength(std::size_t at) const
{
    const unsigned char c = static_cast<unsigned char>(data[at]);
    if (c == ' ' || (c >= 9 && c <= 13))
        return 1;
    if (c < 0x80)
        return 0;
    if (enc == sonLatin1)
        return (c == 0x85 || c == 0xa0) ? 1 : 0;
    std::size_t length = 0;
    char32_t code = 0;
    if ((c & 0xe0) == 0xc0) {
        length = 2;
        code = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        length = 3;
        code = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (at + length > data.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(data[at + i]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    return QChar::isSpace(code) ? length : 0;
}

std::size_t cSonReader::skipBlanks(std::size_t at) const
{
    while (at < data.size()) {
        const std::size_t length = blankLength(at);
        if (length == 0)
            break;
        at += length;
    }
    return at;
}

std::size_t cSonReader::wordEnd(std::size_t at) const
{
    const std::size_t size = data.size();
    while (at < size) {
        const unsigned char c = static_cast<unsigned char>(data[at]);
        if (c > ' ' && c < 0x80) {
            ++at;
            continue;
        }
        if (blankLength(at) != 0)
            break;
        ++at;
    }
    return at;
}

void cSonReader::passCheckpoint()
{
    if (watcher) {
        watcher->done.store(qint64(pos), std::memory_order_relaxed);
        if (watcher->cancel.load(std::memory_order_relaxed))
            abandon();
    }
#if defined(Q_OS_LINUX)
    // Whole pages strictly inside what has been read, a few megabytes at a
    // time: a large template does not hold its text and its records at once.
    constexpr std::size_t step = std::size_t(4) << 20;
    if (releasing && pos >= released + step) {
        static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        const auto from = (reinterpret_cast<std::uintptr_t>(data.data() + released) + page - 1) / page * page;
        const auto to = reinterpret_cast<std::uintptr_t>(data.data() + pos) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        released = pos;
    }
#endif
}

std::string_view cSonReader::readWordView()
{
    const std::size_t begin = skipBlanks(pos);
    pos = wordEnd(begin);
    return data.substr(begin, pos - begin);
}

std::string_view cSonReader::peekWordView()
{
    pos = skipBlanks(pos);
    return data.substr(pos, wordEnd(pos) - pos);
}

double cSonReader::readDouble()
{
    const std::string_view word = peekWordView();
    double v = 0;
    if (!parseDouble(word, &v))
        return 0;
    pos += word.size();
    return v;
}

int cSonReader::readInt()
{
    const std::string_view word = peekWordView();
    qint64 v = 0;
    if (!parseInteger(word, &v))
        return 0;
    pos += word.size();
    // Values beyond int are clamped, so a huge count in a damaged file stays
    // a large positive or negative number.
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(v);
}

unsigned int cSonReader::readUInt()
{
    const std::string_view word = peekWordView();
    qint64 v = 0;
    if (!parseInteger(word, &v))
        return 0;
    pos += word.size();
    // A negative value wraps as an unsigned conversion does (-1 reads as 4294967295).
    return static_cast<unsigned int>(v);
}

std::string_view cSonReader::readLineView()
{
    if (pos >= data.size())
        return {};
    const std::size_t begin = pos;
    const void* found = std::memchr(data.data() + begin, '\n', data.size() - begin);
    if (!found) {
        pos = data.size();
        return data.substr(begin);
    }
    std::size_t end = static_cast<const char*>(found) - data.data();
    pos = end + 1;
    if (end > begin && data[end - 1] == '\r')
        --end;
    return data.substr(begin, end - begin);
}

std::string_view cSonReader::peekLineView() const
{
    cSonReader copy = *this;
    return copy.readLineView();
}

bool cSonReader::atEnd() const
{
    return skipBlanks(pos) >= data.size();
}

QString cSonReader::text(std::string_view bytes) const
{
    if (enc == sonLatin1)
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    // QString::fromUtf8 drops a byte order mark at the start (one each time
    // it is called); inside a file marks are text like any other and are
    // kept, every one of them, to be written back.
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    QString marks;
    while (bytes.substr(0, mark.size()) == mark) {
        marks += QChar(0xFEFF);
        bytes.remove_prefix(mark.size());
    }
    return marks + QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

std::string_view sonnetTrimmedEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || (line.back() >= 9 && line.back() <= 13)))
        line.remove_suffix(1);
    return line;
}

bool sonnetIsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((p[i] & 0xe0) == 0xc0) {
            length = 2;
            code = p[i] & 0x1f;
            least = 0x80;
        } else if ((p[i] & 0xf0) == 0xe0) {
            length = 3;
            code = p[i] & 0x0f;
            least = 0x800;
        } else if ((p[i] & 0xf8) == 0xf0) {
            length = 4;
            code = p[i] & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        if (i + length > size)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// ---------------------------------------------------------------- writer

cSonWriter::cSonWriter(cSonEncoding encoding)
    : enc(encoding)
{
}

void cSonWriter::reserve(qsizetype size)
{
    if (size > buffer.size())
        grow(size - used);
}

// At least n bytes more, and twice the room where that is more: appending
// stays linear. The growth beyond what is written is never read (and pages
// of it never written are never touched).
void cSonWriter::grow(qsizetype n)
{
    buffer.resize(std::max({used + n, 2 * buffer.size(), qsizetype(4096)}));
    start = buffer.data();
}

void cSonWriter::append(const char* text, qsizetype size)
{
    if (size <= 0)
        return; // an empty writer has no buffer to copy to yet
    std::memcpy(room(size), text, std::size_t(size));
    used += size;
}

QByteArray cSonWriter::bytes() const
{
    // Shrinking keeps the memory; the next write grows the buffer, which
    // then is shared with the bytes handed out, into a copy of its own.
    buffer.resize(used);
    return buffer;
}

cSonWriter& cSonWriter::operator<<(const char* text)
{
    append(text, qsizetype(std::strlen(text)));
    return *this;
}

cSonWriter& cSonWriter::operator<<(const QString& text)
{
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        char* out = room(text.size());
        for (const QChar c : text)
            *out++ = char(c.unicode());
        used += text.size();
    } else {
        const QByteArray encoded = enc == sonLatin1 ? text.toLatin1() : text.toUtf8();
        append(encoded.constData(), encoded.size());
    }
    return *this;
}

cSonWriter& cSonWriter::operator<<(qint64 value)
{
    constexpr int longest = 20; // "-9223372036854775808"
    char* out = room(longest);
    const auto [end, error] = std::to_chars(out, out + longest, value);
    Q_UNUSED(error);
    used += end - out;
    return *this;
}

// As a text stream writes a double by default (the %g form with precision
// 6) when that text reads back as the same value; otherwise the %g form with
// the fewest digits that does (39.3700787 stays 39.3700787, not 39.3701).
// Zero of either sign is "0", any NaN "nan".
cSonWriter& cSonWriter::operator<<(double value)
{
    if (value == 0)
        return *this << '0';
    if (std::isnan(value))
        return *this << "nan";
    char digits[32];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    if (error != std::errc() || mayBeTie(value, 6)) {
        const QString text = QString::number(value);
        if (!std::isfinite(value) || text.toDouble() == value)
            return *this << text;
    } else {
        double back = 0;
        const auto [stop, status] = std::from_chars(digits, end, back);
        if (status == std::errc() && stop == end && back == value) {
            append(digits, end - digits);
            return *this;
        }
    }
    // The %g form with as many significant digits as the shortest text that
    // reads back has (1234567.5 as 1234567.5, not 1.2345675e+06).
    const auto [shortest, shortError] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific);
    int precision = 0;
    for (const char* p = digits; p < shortest && *p != 'e'; ++p)
        precision += *p >= '0' && *p <= '9';
    const auto [end2, error2] =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision);
    if (shortError != std::errc() || error2 != std::errc())
        return *this << QString::number(value, 'g', QLocale::FloatingPointShortest);
    append(digits, end2 - digits);
    return *this;
}

cSonWriter& cSonWriter::fixed(double x, double y)
{
    // Both numbers in one piece when neither needs Qt.
    char* const out = room(2 * fixedLength + 1);
    char* end = writeFixed(x, out);
    if (end) {
        *end++ = ' ';
        end = writeFixed(y, end);
    }
    if (end) {
        used += end - out;
        return *this;
    }
    appendFixed(x);
    *this << ' ';
    appendFixed(y);
    return *this;
}

// One number as fixed() writes it.
void cSonWriter::appendFixed(double value)
{
    char* const out = room(fixedLength);
    if (const char* end = writeFixed(value, out)) {
        used += end - out;
        return;
    }
    const QByteArray text = QString::number(value, 'f', 7).toLatin1();
    append(text.constData(), text.size());
}

QString cSonWriter::text() const
{
    return enc == sonLatin1 ? QString::fromLatin1(start, used) : QString::fromUtf8(start, used);
}

// ---------------------------------------------------------------- text streams

cSonStreamReader::cSonStreamReader(QTextStream& in)
    : stream(in)
    , start(in.pos())
    , bytes(in.readAll().toUtf8())
    , tokens(std::string_view(bytes.constData(), std::size_t(bytes.size())))
{
}

cSonStreamReader::~cSonStreamReader()
{
    const qsizetype consumed = qsizetype(tokens.position());
    stream.resetStatus();
    stream.seek(start + QString::fromUtf8(bytes.constData(), consumed).size());
}

QString sonnetReadWord(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().readWord();
}

QString sonnetPeekWord(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().text(adapter.reader().peekWordView());
}

double sonnetReadDouble(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().readDouble();
}

int sonnetReadInt(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().readInt();
}

unsigned int sonnetReadUInt(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().readUInt();
}

QString sonnetReadLine(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().readLine();
}

void sonnetSkipLine(QTextStream& in)
{
    sonnetReadLine(in);
}

QString sonnetPeekLine(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().text(adapter.reader().peekLineView());
}

bool sonnetAtEnd(QTextStream& in)
{
    cSonStreamReader adapter(in);
    return adapter.reader().atEnd();
}

bool sonnetIsNumber(std::string_view word, double* value)
{
    double v = 0;
    const bool ok = parseDouble(word, &v);
    if (ok && value)
        *value = v;
    return ok;
}

bool sonnetIsNumber(const QString& word)
{
    const QByteArray bytes = word.toUtf8();
    return sonnetIsNumber(std::string_view(bytes.constData(), std::size_t(bytes.size())));
}

QString sonnetNumberText(double value)
{
    if (value == 0)
        return QStringLiteral("0");
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::number(value);
}
