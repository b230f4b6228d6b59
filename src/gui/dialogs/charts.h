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

namespace ludrano {

// What the charts count, from the records whose trimmed `qso_date` has exactly 8 characters.
struct ConteggiAttivita {
    QMap<QString, int> per_anno;      // the first four characters
    QMap<int, int> per_mese;          // characters 5-6 as a number, 0 when they are not two digits
    QMap<QString, int> per_anno_mese; // "YYYY-MM", the month as in `per_mese`
    QStringList nomi_mesi;            // twelve short month names in the current language
};

// Width of each bar and the gap before it, for n > 0 bars across the plot area. The gap
// turns negative from 86 bars on: the bars then overlap.
struct MisureBarre {
    int larghezza;
    int spazio;
};
MisureBarre misure_barre(int n);

class GraficiDialog : public QDialog {
    Q_OBJECT

public:
    // Which part of a chart a scene item draws, kept in the item's data under kChiaveParte.
    enum class Parte { NessunDato, Griglia, ValoreGriglia, Barra, Conteggio, Etichetta, Asse, Titolo };
    static constexpr int kChiaveParte = 0;

    // Bars in order: (key, count).
    using Coppie = QList<std::pair<QString, int>>;

    GraficiDialog(QWidget* parent, const QsoList& qsos, const MappaColori& colori_pdf);

    const QsoList qsos;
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
};

} // namespace ludrano
