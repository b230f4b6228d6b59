#pragma once
// ADIF text: decoding, repair, the strict and the tolerant parsers, and every writer form.

#include "core/file_atomico.h"
#include "core/qso.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <optional>

namespace ludrano::adif {

// Decodes UTF-8; each byte that is not part of a valid UTF-8 sequence is read as the Latin-1
// character of the same value, so older Latin-1 files read right and no ADIF length shifts.
// Texts with no lengths in them (settings files of other programs) may drop such bytes.
enum class AltriByte { Latin1, Scartati };
QString decodifica_utf8(const QByteArray& bytes, AltriByte altri = AltriByte::Latin1);

// How a text file of another program is written: UTF-16 in the byte order of its BOM, or,
// without one, when each of its first characters (a tag or a header's text, all within
// Latin-1) has a NUL byte beside it, on the same side; UTF-8 otherwise. Only the first
// BYTE_CODIFICA bytes count.
enum class Codifica { Utf8, Utf16LE, Utf16BE };
inline constexpr qsizetype BYTE_CODIFICA = 16;
Codifica codifica_di(QByteArrayView inizio);

// The text of such a file: UTF-16 unit by unit (a BOM kept as U+FEFF, as a UTF-8 one is), or
// UTF-8 as decodifica_utf8 reads it. Every reader of a file from outside decodes it here.
QString decodifica_testo(const QByteArray& bytes, Codifica codifica);
QString decodifica_testo(const QByteArray& bytes);

// The whole file as text, decoded as above; throws std::runtime_error with the reason when
// it is a folder or cannot be read.
QString leggi_file_testo(const QString& path);

// Number of Unicode characters (code points) of a text; ADIF lengths count these.
qsizetype lunghezza(QStringView s);

// True for the header field names that never belong to a record.
bool is_campo_header(QStringView lower_name);

// Repairs a missing ">" of <EOH / <EOR and puts "<EOH>\n" in front of a text with no header end.
QString fix_adif(const QString& testo);

struct Documento {
    Qso header;
    QsoList records;
};

// What a reading of a long text (a confirmation report of 100,000 contacts) shares with the
// thread that waits for it. The reader looks at `fermo` every so many tags; once it is set
// (from any thread) the reading throws LetturaFermata. `passo`, when given, runs at each of
// those looks (tests hold the reading there). The reader counts the record marks (<EOR>) that
// end a contact in `marche_eor`, whichever of its branches read the text.
struct Sorveglianza {
    const std::atomic<bool>* fermo = nullptr;
    std::function<void()> passo;
    qsizetype marche_eor = 0;
};

class LetturaFermata : public std::exception {
public:
    const char* what() const noexcept override { return "lettura interrotta"; }
};

struct ErroreParse {
    QString messaggio;
    qsizetype posizione = 0; // offset in the text, in UTF-16 units
};

// The strict, length-driven parser. A '<' opens a tag only when a name follows it and then
// '>' or ':' and a length; any other '<' is text. It refuses a tag with a length that is
// never closed by ">", and a value running past the end of the text. Text outside tags and
// tags without a length (other than <EOH>/<EOR>) are ignored; a last record without <EOR> is
// kept. The tags are walked with their lengths, so a value is data whatever it holds. A text
// that starts with anything but '<' has a header up to its first <EOH> (an <EOR> in it is
// header text); one that starts with '<' has a header only when its first <EOH> comes before
// its first <EOR>. A length in the header that runs past the text's end, or past the first
// <EOH> mark so that the walk would find no header end (with names that only a header holds
// before the mark), is wrong and stops at that <EOH>; a text without a header is records from
// its start, and a later <EOH> ends no record.
std::optional<Documento> parse_rigoroso(QStringView testo, ErroreParse* errore = nullptr,
                                       Sorveglianza* sorveglianza = nullptr);

// The tolerant parser: strict first; when that refuses, a field-by-field reading that
// never fails. Header fields (and appdef/userdef) are dropped from the records. Both branches
// take time in proportion to the text, whatever it holds.
QsoList leggi_adif_sicuro(const QString& testo, Sorveglianza* sorveglianza = nullptr);

// The tolerant reading with the choices that tell the readers apart: which value of a field
// repeated in a record wins in the field-by-field reading, and whether appdef/userdef are
// dropped with the header fields.
enum class Ripetuti { UltimoVince, PrimoVince };
QsoList leggi_adif_tollerante(const QString& testo, Ripetuti ripetuti, bool scarta_appdef_userdef,
                              Sorveglianza* sorveglianza = nullptr);

// The value of the first field named `nome` (any case) among the tags of a text, walked with
// their lengths, so that a tag inside another field's value is none; a value cut by the end
// of the text is taken as far as it goes, trimmed. Empty when there is no such field.
QString primo_valore(QStringView testo, QStringView nome);

// "<NAME:len>value" with the length in code points.
QString campo(QStringView nome, QStringView valore);

// Header variants of the texts the program writes.
enum class Variante { A, B, C, D, E };

// Whole file text of variant A (the log's own writer) or B (merged logs).
QString testo_file(const QsoList& qsos, Variante v = Variante::A);
// Variant C: upload text, lines joined by LF, no line end after the last one.
QString testo_upload(const QsoList& qsos);
// Variant D: the one-line header and one record line (trimmed values, header fields kept).
QString header_variante_d();
QString record_variante_d(const Qso& q);
// Variant E: one record with cleaned values, nothing between fields, then "<eor>".
using Pulizia = std::function<QString(const QString& nome, QStringView valore)>;
QString record_variante_e(const Qso& q, const Pulizia& pulisci = {});

// A file that is no ADIF text, which no road opens as a log, judged by what it is: a known
// binary signature (PDF, PNG, JPEG, GIF, ZIP, SQLite), a NUL or another control character
// before its first tag (bytes that are no text, UTF-16 read as its characters), or a text
// with no tag in it at all. A blank file is none of these: it is only empty.
bool non_e_adif(const QByteArray& bytes);

// The open road of a log file: decoded by decodifica_testo, repaired, parsed by the strict
// parser alone and sorted by date and time. Throws std::runtime_error with the reason, also
// for a file that is no ADIF text.
QsoList apri_log(const QString& path);
// The reopen road of a recent file: read and repaired the same way, then read by the tolerant
// parser, in the file's order. Throws as apri_log does.
QsoList riapri_log(const QString& path);

// Writes qsos as a variant A file at path, atomically; throws std::runtime_error with the
// file system's message on failure, leaving an earlier file whole. With a watch, it can be
// stopped (ScritturaFermata, nothing written).
void scrivi_adif(const QString& path, const QsoList& qsos, const SorveglianzaScrittura* sorveglianza = nullptr);

} // namespace ludrano::adif
