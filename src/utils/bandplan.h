#pragma once
// Bands, their default frequencies and the IARU Region 1 band plan. Constant tables and
// pure lookups; the main window's band methods forward here.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>

namespace ludrano {

struct Banda {
    QStringView nome;      // ADIF band name in lower case: "20m"
    QStringView frequenza; // default frequency in MHz, written as shown: "14.225"
    double da_mhz;         // lower edge, inside the band
    double a_mhz;          // upper edge, inside the band
};

// The 26 bands from 2190m to 6mm, in order; the ranges do not overlap.
extern const std::span<const Banda> TABELLA_BANDE;

struct SegmentoBandplan {
    double da_khz; // included
    double a_khz;  // excluded
    QStringView modo; // "CW", "RTTY", "FT8", "LSB", "USB" or "FM"
};

// The 55 band-plan segments, in order; FT8 segments sit inside wider ones.
extern const std::span<const SegmentoBandplan> SEGMENTI_BANDPLAN;

// The default frequency text of a band name (trimmed, any case), or empty text.
QString _freq_da_banda(QStringView banda);

// The first band whose range (both edges included) holds the frequency in MHz, or empty text.
QString _banda_da_freq(double mhz);
// The same for a frequency written as text: a decimal number with optional sign and exponent
// (no decimal comma); empty text when unreadable.
QString _banda_da_freq(QStringView mhz);

// Band names in band order, lowest frequency first ("160M" before "80M" before "2M"), any
// case: a band of the table by its range, another ADIF name ("8mm") by its wavelength; names
// that are no band come last, in text order. Equal names keep their order.
bool prima_banda(QStringView a, QStringView b);
void ordina_bande(QStringList& bande);

// The band-plan mode of a frequency in Hz: FT8 when an FT8 segment holds it, else the first
// segment's mode; nothing outside every segment.
std::optional<QString> modo_da_bandplan(double hz);

} // namespace ludrano
