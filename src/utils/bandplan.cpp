#include "utils/bandplan.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ludrano {

namespace {

constexpr Banda kBandePiano[] = {
    {u"2190m", u"0.1365", 0.1357, 0.1378},      {u"630m", u"0.475", 0.472, 0.479},
    {u"560m", u"0.501", 0.5, 0.504},            {u"160m", u"1.900", 1.8, 2.0},
    {u"80m", u"3.700", 3.5, 4.0},               {u"60m", u"5.357", 5.33, 5.41},
    {u"40m", u"7.100", 7.0, 7.3},               {u"30m", u"10.130", 10.1, 10.15},
    {u"20m", u"14.225", 14.0, 14.35},           {u"17m", u"18.118", 18.068, 18.168},
    {u"15m", u"21.300", 21.0, 21.45},           {u"12m", u"24.940", 24.89, 24.99},
    {u"10m", u"28.500", 28.0, 29.7},            {u"6m", u"51.000", 50.0, 54.0},
    {u"4m", u"70.200", 70.0, 70.5},             {u"2m", u"144.300", 144.0, 148.0},
    {u"1.25m", u"222.100", 219.0, 225.0},       {u"70cm", u"432.200", 420.0, 450.0},
    {u"33cm", u"902.100", 902.0, 928.0},        {u"23cm", u"1296.200", 1240.0, 1300.0},
    {u"13cm", u"2320.200", 2300.0, 2450.0},     {u"9cm", u"3400.100", 3300.0, 3500.0},
    {u"6cm", u"5760.100", 5650.0, 5925.0},      {u"3cm", u"10368.100", 10000.0, 10500.0},
    {u"1.25cm", u"24048.100", 24000.0, 24250.0}, {u"6mm", u"47088.100", 47000.0, 47200.0},
};

// IARU Region 1, in kHz. Voice is LSB on 160, 80 and 40 m and USB from 60 m up.
constexpr SegmentoBandplan kSegmenti[] = {
    // 160m
    {1810, 1838, u"CW"}, {1838, 1840, u"RTTY"}, {1840, 1843, u"FT8"}, {1843, 2000, u"LSB"},
    // 80m
    {3500, 3570, u"CW"}, {3570, 3580, u"FT8"}, {3580, 3600, u"RTTY"}, {3600, 3800, u"LSB"},
    // 60m
    {5351, 5354, u"CW"}, {5354, 5366, u"USB"},
    // 40m
    {7000, 7040, u"CW"}, {7040, 7050, u"RTTY"}, {7050, 7200, u"LSB"}, {7074, 7078, u"FT8"},
    // 30m
    {10100, 10130, u"CW"}, {10130, 10150, u"RTTY"}, {10136, 10140, u"FT8"},
    // 20m
    {14000, 14070, u"CW"}, {14070, 14099, u"RTTY"}, {14074, 14078, u"FT8"}, {14099, 14101, u"CW"},
    {14101, 14350, u"USB"},
    // 17m
    {18068, 18095, u"CW"}, {18095, 18109, u"RTTY"}, {18100, 18104, u"FT8"}, {18109, 18168, u"USB"},
    // 15m
    {21000, 21070, u"CW"}, {21070, 21110, u"RTTY"}, {21074, 21078, u"FT8"}, {21110, 21450, u"USB"},
    // 12m
    {24890, 24915, u"CW"}, {24915, 24929, u"RTTY"}, {24915, 24919, u"FT8"}, {24929, 24990, u"USB"},
    // 10m
    {28000, 28070, u"CW"}, {28070, 28190, u"RTTY"}, {28074, 28078, u"FT8"}, {28190, 28300, u"USB"},
    {28300, 29000, u"USB"}, {29000, 29700, u"FM"},
    // 6m
    {50000, 50100, u"CW"}, {50100, 50300, u"USB"}, {50313, 50320, u"FT8"}, {50300, 50400, u"USB"},
    {50400, 52000, u"FM"},
    // 2m
    {144000, 144150, u"CW"}, {144150, 144400, u"USB"}, {144174, 144180, u"FT8"}, {144400, 145000, u"USB"},
    {145000, 146000, u"FM"},
    // 70cm
    {432000, 432100, u"CW"}, {432100, 432400, u"USB"}, {432174, 432180, u"FT8"}, {432400, 433000, u"USB"},
    {433000, 435000, u"FM"},
};

// Where a band name lies up the spectrum, in MHz: the lower edge of a band of the table,
// else the frequency of a wavelength written as a number and m, cm or mm; infinity for a
// name that is no band.
double posto_banda(QStringView nome)
{
    const QString n = nome.trimmed().toString().toLower();
    for (const Banda& b : kBandePiano)
        if (b.nome == n)
            return b.da_mhz;
    if (n == u"submm")
        return 300000; // above 300 GHz, past every band with a wavelength
    double metri = 1;
    QStringView numero = n;
    if (numero.endsWith(u"mm"))
        metri = 0.001, numero.chop(2);
    else if (numero.endsWith(u"cm"))
        metri = 0.01, numero.chop(2);
    else if (numero.endsWith(u'm'))
        numero.chop(1);
    else
        return std::numeric_limits<double>::infinity();
    bool ok = false;
    const double v = numero.toDouble(&ok);
    return ok && v > 0 && std::isfinite(v) ? 299.792458 / (v * metri) : std::numeric_limits<double>::infinity();
}

} // namespace

bool prima_banda(QStringView a, QStringView b)
{
    const double pa = posto_banda(a), pb = posto_banda(b);
    if (pa != pb)
        return pa < pb;
    return std::isinf(pa) && a.compare(b) < 0;
}

void ordina_bande(QStringList& bande)
{
    std::stable_sort(bande.begin(), bande.end(), [](const QString& a, const QString& b) { return prima_banda(a, b); });
}

constinit const std::span<const Banda> TABELLA_BANDE = kBandePiano;
constinit const std::span<const SegmentoBandplan> SEGMENTI_BANDPLAN = kSegmenti;

QString _freq_da_banda(QStringView banda)
{
    const QString nome = banda.trimmed().toString().toLower();
    for (const Banda& b : TABELLA_BANDE)
        if (b.nome == nome)
            return b.frequenza.toString();
    return QString();
}

QString _banda_da_freq(double mhz)
{
    // NaN fails every comparison and so finds no band.
    for (const Banda& b : TABELLA_BANDE)
        if (b.da_mhz <= mhz && mhz <= b.a_mhz)
            return b.nome.toString();
    return QString();
}

QString _banda_da_freq(QStringView mhz)
{
    // QStringView::toDouble reads the C locale whatever the process locale is, so "7,074"
    // stays unreadable on an Italian desktop too.
    bool ok = false;
    const double f = mhz.trimmed().toDouble(&ok);
    return ok ? _banda_da_freq(f) : QString();
}

std::optional<QString> modo_da_bandplan(double hz)
{
    const double khz = hz / 1000.0;
    QStringView modo;
    for (const SegmentoBandplan& s : SEGMENTI_BANDPLAN) {
        if (!(s.da_khz <= khz && khz < s.a_khz))
            continue;
        if (s.modo == u"FT8")
            return s.modo.toString();
        if (modo.isNull())
            modo = s.modo;
    }
    if (modo.isNull())
        return std::nullopt;
    return modo.toString();
}

} // namespace ludrano
