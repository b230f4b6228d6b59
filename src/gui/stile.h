#pragma once
// Colours given as (light, dark) pairs, and the stylesheets of the main window's widgets,
// re-applied when the appearance changes.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTableView;
#include <vector>

namespace ludrano {

// WCAG contrast ratio of two colours: 1 (the same) to 21 (black on white).
double contrasto(const QColor& a, const QColor& b);
// The least contrast a text keeps against its background.
inline constexpr double kContrastoTesto = 4.5;
// The least contrast of a greyed entry: an inactive control is exempt from the text rule, yet
// it stays legible.
inline constexpr double kContrastoSpento = 3.0;
// What a greyed colour aims at: its thin strokes are drawn lighter than their colour, and
// what the eye gets is the text as drawn, along its typical stroke.
inline constexpr double kMiraSpento = kContrastoSpento + 1.25;
// `testo` as drawn on `sfondo`: unchanged when it stands out enough, else darkened (light
// background) or lightened (dark background) in its own hue until it does.
QColor leggibile(const QColor& testo, const QColor& sfondo);
// A greyed text on a face: `testo` blended into `faccia` as far as it still reads at 3:1.
QColor spento_su(const QColor& testo, const QColor& faccia);
// The same against the window colour of the light or dark appearance, as a stylesheet colour.
QString leggibile(const QString& testo, bool dark);
// The grey of secondary texts (hints, counts, paths) on the window in the appearance in force.
QString colore_secondario();

struct Coppia {
    const char* chiaro;
    const char* scuro;
    QString per(bool dark) const { return QString::fromLatin1(dark ? scuro : chiaro); }
};
inline Coppia uguale(const char* c) { return {c, c}; }
// The colours most windows share.
inline const Coppia kTesto{"#1A202C", "#E2E8F0"};
inline const Coppia kBianco = uguale("white");
inline const Coppia kGrigio = uguale("grey");

class Stili {
public:
    using Foglio = std::function<QString(bool dark)>;
    // Applies the stylesheet now and again at every appearance change.
    void registra(QWidget* w, Foglio foglio, bool dark);
    void applica(bool dark);

private:
    std::vector<std::pair<QPointer<QWidget>, Foglio>> m_fogli;
};

// A button's stylesheet: face, hover, text colour, font size in pt, corner radius.
QString foglio_pulsante(bool dark, Coppia faccia, Coppia hover, Coppia testo, int pt, int raggio = 4,
                        bool grassetto = false);
// A button showing a glyph alone (an arrow, a cross) in white on its face: the glyph bold at
// `pt`, so that its strokes are wide enough to take their whole colour, not a faint grey.
QString foglio_glifo(bool dark, Coppia faccia, Coppia hover, int pt);
// The button beside a date field that opens its calendar: a calendar drawn in white with
// solid strokes on the blue face (a picture character would bring its own colours, faint on
// the face), the same in every window and appearance.
QPushButton* pulsante_calendario(QWidget* parent, bool dark);

// A label's stylesheet: text colour, font size, bold, background (transparent when null). The
// text colour is made readable on that background, else on `sotto` (what shows through a
// transparent label when that is not the window, such as a coloured strip), else on the window.
QString foglio_etichetta(bool dark, Coppia testo, int pt, bool grassetto = false, const Coppia* sfondo = nullptr,
                         const Coppia* sotto = nullptr);

// A label showing its text as plain text (peer text is never rich text): size in pt, colour
// (none: the palette's), bold.
QLabel* etichetta_testo(const QString& testo, int pt, const char* colore = nullptr, bool grassetto = false);

// The green "✔ Applica" button (objectName "applica") and the grey Cancel button
// ("annulla", which rejects the dialog), side by side in a new row; Enter presses Apply.
QHBoxLayout* riga_applica_annulla(QDialog* d, QPushButton** applica);

// Raises and focuses a window now and again a moment later: a window manager may stack a
// new dialog under the main window. Call from showEvent.
void in_primo_piano(QWidget* w);

// The dark read-only table of the station windows (DX cluster, WSJT-X), the same in every
// appearance: whole rows selected, no grid, fixed row height, navy headings.
void imposta_tabella_scura(QTableView* t, int altezza_riga);

} // namespace ludrano
