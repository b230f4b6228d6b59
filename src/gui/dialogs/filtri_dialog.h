#pragma once
// The QSO filter window: a date range, a band, a mode and a satellite chosen over the whole
// log. It changes nothing itself; its opener reads the result once it has closed.

#include "core/filtro_qso.h"
#include "core/qso.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLineEdit;

namespace ludrano {

class FiltriDialog : public QDialog {
    Q_OBJECT

public:
    // Builds the window over `parent` with its choices and dates taken from `qsos_tutti`.
    FiltriDialog(QWidget* parent, const QsoList& qsos_tutti);

    // The criteria the controls show now.
    filtro_qso::Criteri criteri() const;
    // "Applica Filtri": keeps the records that pass and closes.
    void applica();
    // "Nessun Filtro": keeps every record and closes.
    void nessun_filtro();
    // The log has changed while the window is open: Apply and No Filter choose from it, and
    // the lists and the dates the operator left as they were show its range.
    void segui_log(const QsoList& log);

    // The records the window chooses from, as received.
    QsoList qsos_tutti;
    // Nothing until Apply or No Filter; then a list of its own holding records of
    // `qsos_tutti`, in their order.
    std::optional<QsoList> risultato;

    QLineEdit* entry_da = nullptr;
    QLineEdit* entry_a = nullptr;
    QComboBox* combo_banda = nullptr;
    QComboBox* combo_modo = nullptr;
    QComboBox* combo_sat = nullptr;
    QLineEdit* entry_sat = nullptr;

private:
    filtro_qso::Scelte m_scelte; // what the lists and dates were filled from
};

} // namespace ludrano
