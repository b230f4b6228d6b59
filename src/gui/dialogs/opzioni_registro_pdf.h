#pragma once
// The PDF logbook options window: the cover title, the cell font size, and the columns
// with their order, width and shared tick. Order, widths, title and size reach the opener
// only through Save (`risultato`); the ticks take effect at once.

#include "core/aspetto_report.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace ludrano {

class OpzioniRegistroPDFDialog : public QDialog {
    Q_OBJECT

public:
    // Starts from the settings' order, widths, title and size, and binds the column ticks
    // to their flags.
    OpzioniRegistroPDFDialog(QWidget* parent, AspettoReport& aspetto);

    // What Save handed back; nothing when the window closed otherwise.
    std::optional<OpzioniRegistro> risultato;

    const QStringList& ordine() const { return m_ordine; }
    // Fills the column list from the working order; each width entry shows its tag's text.
    void _build_rows();
    // Moves a row one place up or down; nothing at either end.
    void _su(int riga);
    void _giu(int riga);
    // Catalogue order, base widths, empty title, size 7; the ticks stay as they are.
    void _ripristina();
    // Reads the entries into the result and closes; refuses, with a warning, widths of the
    // ticked columns that add up to 0 pt.
    void _salva();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void scambia(int riga, int altra);

    FlagColonne& m_flag;
    QStringList m_ordine;
    QHash<QString, QString> m_testi_larghezza; // tag -> width text, moving with its row
    QLineEdit* m_titolo = nullptr;
    QLineEdit* m_font = nullptr;
    QVBoxLayout* m_righe = nullptr;
};

} // namespace ludrano
