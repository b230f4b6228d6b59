#pragma once
// The options dialog of the Generate PDF command: the column check boxes, the DXCC page,
// the page format, the buttons to the colours and logbook options windows, Generate and
// Cancel. Every choice writes to the report settings at once; the command itself runs in
// the opener, on genera().

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace ludrano {

struct AspettoReport;

class GeneraPdfDialog : public QDialog {
    Q_OBJECT

public:
    // Binds the boxes to the settings' flags, the DXCC box to dxcc_page and the format menu
    // to formato_pdf; registers the DXCC box under "dxcc_page" in *widget_refs, when given,
    // so that a language switch relabels it.
    GeneraPdfDialog(QWidget* parent, AspettoReport& aspetto, QHash<QString, QPointer<QWidget>>* widget_refs);

signals:
    void colori_richiesti();  // the dialog stays open
    void opzioni_richieste(); // the dialog stays open
    // Generate pressed; emitted once the dialog has closed.
    void genera();

protected:
    void showEvent(QShowEvent* e) override;
};

} // namespace ludrano
