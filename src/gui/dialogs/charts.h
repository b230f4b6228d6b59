#pragma once
// The activity charts window: contacts per year, per calendar month over all years and per
// year and month, as three bar charts of fixed geometry, drawn once from the records the
// window was given.

#include "core/aspetto_report.h"
#include "core/qso.h"

#include <QColor>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class QGraphicsView;
class QTabWidget;
class QTimer;

namespace ludrano {

// What the charts count, from the records whose trimmed `qso_date` has exactly 8 characters.
struct ConteggiAttivita {
    QMap<QString, int> per_anno;      // the first four characters
    QMap<int, int> per_mese;          // characters 5-6 as a number, 0 when they are not two digits
    QMap<QString, int> per_anno_mese; // "YYYY-MM", the month as in `per_mese`
    QStringList nomi_mesi;            // twelve short month names in the current language
};

// The most bars the plot area holds apart: 3 pixels wide with 2 between. A chart of more
// pairs draws each bar for a run of consecutive pairs, their counts added up.
inline constexpr int kMassimoBarre = 137;

// Width of each bar, the gap between two bars and where the first one starts after the
// left axis, for 0 < n <= kMassimoBarre bars across the plot area; bar i starts at
// inizio + i * (larghezza + spazio). Up to 68 bars the widths of the fixed layout hold
// (8 to 60 wide, the spare width shared out as gaps); more bars narrow down to 3 pixels,
// always 2 apart.
struct MisureBarre {
    int larghezza;
    int spazio;
    int inizio;
};
MisureBarre misure_barre(int n);

// The values the y-axis shows for a tallest count m, at round numbers: every whole number
// from 0 to m up to 5, else the multiples of the least step of 1, 2, 2.5 or 5 times a power
// of ten that reaches m in five steps at most, from 0 to the first at or above m (0, 200, ...,
// 1000 for 999 or 1000). The last value is the top line, which the bars are measured against.
QList<qint64> valori_asse(qint64 m);

class GraficiDialog : public QDialog {
    Q_OBJECT

public:
    // Which part of a chart a scene item draws, kept in the item's data under kChiaveParte.
    enum class Parte { NessunDato, Griglia, ValoreGriglia, Barra, Conteggio, Etichetta, Asse, Titolo };
    static constexpr int kChiaveParte = 0;

    // Bars in order: (key, count).
    using Coppie = QList<std::pair<QString, int>>;

    GraficiDialog(QWidget* parent, const QsoList& qsos, const MappaColori& colori_pdf);

    // The contacts charted: over the main window, its view as it now is (the charts follow it).
    QsoList qsos;
    const MappaColori colori_pdf;

    static ConteggiAttivita _conta(const QsoList& qsos);
    // A 760 x 340 canvas inside a frame that fills `parent`: one bar per pair, labelled with
    // `label_fn` of its key, or the no-data text when there are no pairs.
    static QGraphicsView* _barra_canvas(QWidget* parent, const Coppie& dati_ord,
                                        const std::function<QString(const QString&)>& label_fn, const QColor& colore,
                                        const QString& title);

private:
    void _build_tab_anno(QWidget* tab, const ConteggiAttivita& c);
    void _build_tab_mese(QWidget* tab, const ConteggiAttivita& c);
    void _build_tab_mensile(QWidget* tab, const ConteggiAttivita& c);
    // The colour under `chiave`, or its default when the map holds no usable one.
    QColor colore(const char* chiave) const;
    QWidget* nuova_scheda(QTabWidget* schede, const char* titolo);
    // Draws the three tabs afresh from `qsos`, on the tab shown.
    void disegna();
    QTabWidget* m_schede = nullptr;
    QTimer* m_ridisegno = nullptr; // gathers a burst of changes of the log into one drawing
};

} // namespace ludrano
