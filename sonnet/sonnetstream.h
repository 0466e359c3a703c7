#ifndef SONNETSTREAM_H
#define SONNETSTREAM_H

// The reading and writing model of the .son text format.
//
// Reading: cSonReader walks once over the bytes of a file held in memory.
// A word skips blanks and line ends and takes characters up to the next blank
// or line end. A number is a word that converts completely (C locale, integers
// in decimal); when the next word is not a number the read yields 0 and leaves
// the word, so reading goes on with it. A line read takes the rest of the
// current line without its line end ("\n" or "\r\n"). At the end of the input
// words are empty, numbers 0 and lines empty; no read ever blocks or throws.
// Words and lines are views into the bytes; they become text (UTF-8, or
// Latin-1 for a file that is not valid UTF-8) only where a record keeps them.
//
// Writing: cSonWriter appends the text of records to one byte buffer in the
// file's encoding; numbers are formatted as a text stream formats them by
// default (6 significant digits) where that reads back as the same number,
// else with as many digits as it takes, or, for vertices, fixed with 7
// decimals.
//
// The QTextStream functions below read and write the same way on a text
// stream; the records' QTextStream operators go through them.

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QTextStream>

#include <atomic>
#include <string_view>

enum cSonEncoding { sonUtf8 = 0, sonLatin1 = 1 };

// What a reader on another thread has read, and a request to stop it.
struct cSonReadProgress
{
    std::atomic<qint64> done {0};
    std::atomic<qint64> total {0};
    std::atomic<bool> cancel {false};
};

class cSonReader
{
public:
    cSonReader() = default;
    explicit cSonReader(std::string_view bytes, cSonEncoding encoding = sonUtf8);

    std::string_view readWordView();
    // Skips the blanks before the next word and returns the word, left unread.
    std::string_view peekWordView();
    QString readWord() { return text(readWordView()); }
    double readDouble();
    int readInt();
    unsigned int readUInt();

    // The rest of the current line without its line end; empty at the end.
    std::string_view readLineView();
    QString readLine() { return text(readLineView()); }
    void skipLine() { readLineView(); }
    // The next whole line, left unread.
    std::string_view peekLineView() const;
    // True when nothing but blanks and line ends is left.
    bool atEnd() const;
    // Whatever is left, as it stands.
    std::string_view rest() const { return data.substr(pos); }

    // Bytes as text in the reader's encoding.
    QString text(std::string_view bytes) const;
    cSonEncoding encoding() const { return enc; }
    std::size_t position() const { return pos; }
    std::size_t size() const { return data.size(); }

    // Stops every further read: the reader stands at the end of its input.
    void abandon() { pos = data.size(); }
    // Reports the position to `progress` at every checkpoint and abandons
    // the input there once it asks to cancel.
    void watch(cSonReadProgress* progress) { watcher = progress; }
    // Lets checkpoints hand the memory of what has been read back to the
    // system: for bytes that nothing else reads, and only where no word or
    // line read before the checkpoint is used after it.
    void releaseBehind() { releasing = true; }
    // Between records: reports progress, stops on a cancel, releases memory.
    void checkpoint()
    {
        if (watcher || releasing)
            passCheckpoint();
    }

private:
    std::size_t blankLength(std::size_t at) const;
    std::size_t skipBlanks(std::size_t at) const;
    std::size_t wordEnd(std::size_t at) const;
    void passCheckpoint();

    std::string_view data;
    std::size_t pos = 0;
    cSonEncoding enc = sonUtf8;
    cSonReadProgress* watcher = nullptr;
    bool releasing = false;
    std::size_t released = 0;
};

class cSonWriter
{
public:
    explicit cSonWriter(cSonEncoding encoding = sonUtf8);

    cSonWriter& operator<<(const char* text);
    cSonWriter& operator<<(char c)
    {
        *room(1) = c;
        ++used;
        return *this;
    }
    cSonWriter& operator<<(const QString& text);
    cSonWriter& operator<<(int value) { return *this << qint64(value); }
    cSonWriter& operator<<(unsigned int value) { return *this << qint64(value); }
    cSonWriter& operator<<(qint64 value);
    cSonWriter& operator<<(double value); // as %g, 6 significant digits or as many as reading back takes
    // x, a blank, y, each fixed with 7 decimals.
    cSonWriter& fixed(double x, double y);
    cSonWriter& endl() { return *this << '\n'; }

    QByteArray bytes() const;
    QString text() const;
    cSonEncoding encoding() const { return enc; }
    // Room for that many bytes in all, so that no text written up to then
    // moves the buffer.
    void reserve(qsizetype size);

private:
    // Room for n more bytes at the end of what is written; the caller
    // writes them there and adds what it used to `used`.
    char* room(qsizetype n)
    {
        if (buffer.size() - used < n)
            grow(n);
        return start + used;
    }
    void grow(qsizetype n);
    void append(const char* text, qsizetype size);
    void appendFixed(double value);

    // The bytes written are the first `used` bytes of the buffer, which is
    // as large as its capacity (bytes() cuts it to them).
    mutable QByteArray buffer;
    char* start = nullptr;
    qsizetype used = 0;
    cSonEncoding enc;
};

// The line without the blanks at its end: keyword lines ("END HEADER ")
// are compared in this form.
std::string_view sonnetTrimmedEnd(std::string_view line);

// Whether the bytes are valid UTF-8 (an empty text is).
bool sonnetIsUtf8(std::string_view bytes);

// Reads what is left of a text stream with a cSonReader and, when it goes
// out of scope, leaves the stream right after what the reader consumed.
class cSonStreamReader
{
public:
    explicit cSonStreamReader(QTextStream& in);
    ~cSonStreamReader();
    cSonStreamReader(const cSonStreamReader&) = delete;
    cSonStreamReader& operator=(const cSonStreamReader&) = delete;
    cSonReader& reader() { return tokens; }

private:
    QTextStream& stream;
    qint64 start;
    QByteArray bytes;
    cSonReader tokens;
};

template <typename T>
QTextStream& sonnetStreamRead(QTextStream& in, T& record)
{
    cSonStreamReader adapter(in);
    adapter.reader() >> record;
    return in;
}

template <typename T>
QTextStream& sonnetStreamWrite(QTextStream& out, const T& record)
{
    cSonWriter writer;
    writer << record;
    return out << writer.text();
}

QString sonnetReadWord(QTextStream& in);
QString sonnetPeekWord(QTextStream& in);
double sonnetReadDouble(QTextStream& in);
int sonnetReadInt(QTextStream& in);
unsigned int sonnetReadUInt(QTextStream& in);

// The rest of the current line, without its line end; empty at the end.
QString sonnetReadLine(QTextStream& in);
void sonnetSkipLine(QTextStream& in);
// The next whole line, left in the stream.
QString sonnetPeekLine(QTextStream& in);

// True when nothing but blanks and line ends is left.
bool sonnetAtEnd(QTextStream& in);

// A number as a text stream writes it by default: 6 significant digits,
// trailing zeros dropped, exponent form below 1e-4 and from 1e6.
QString sonnetNumberText(double value);

// Whether a word is a number in the sense above.
bool sonnetIsNumber(const QString& word);
bool sonnetIsNumber(std::string_view word, double* value = nullptr);

#endif
