#pragma once
// The station profiles manager (list, New, Edit, Delete, Use) and the profile form with
// the identity and on-line service fields of a profile. All reading and writing goes
// through the main window's profile operations, which own the profiles file and the
// credential store.

#include "core/json_file.h"

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace ludrano {

class LudranoApp;

// One field of the profile form.
struct CampoProfilo {
    const char* chiave;      // key in the profile
    const char* etichetta;   // translation key of its label
    const char* segnaposto;  // placeholder, the same in both languages
    bool mascherato;         // a password: shown as "*"
};
extern const std::array<CampoProfilo, 24> CAMPI_PROFILO;

// The form's result: the 24 keys in field order, trimmed, callsign in capitals.
// Returns the reason to refuse it (the form then stays open), or empty text to accept it.
using ControlloProfilo = std::function<QString(const json::Ordered& risultato)>;

class DialogoProfilo : public QDialog {
    Q_OBJECT

public:
    // `dati`: the profile to show (nullptr: empty fields). `controllo`: a further check of
    // Confirm, after the required fields.
    DialogoProfilo(QWidget* parent, const QString& titolo, const json::Ordered* dati, ControlloProfilo controllo = {});

    const std::optional<json::Ordered>& risultato() const { return m_risultato; }
    QLineEdit* campo(const char* chiave) const;

    void conferma();
    void _sfoglia_tqsl();

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<QLineEdit*, 24> m_campi{};
    ControlloProfilo m_controllo;
    std::optional<json::Ordered> m_risultato;
};

// The modal form over `parent`; the 24 fields, or nothing when cancelled or closed.
std::optional<json::Ordered> _dialog_profilo(QWidget* parent, const QString& titolo,
                                             const json::Ordered* dati = nullptr, ControlloProfilo controllo = {});

// Edit's merge: the entry `vecchio` as `profili` holds it (an empty profile when it holds
// none) with the form's keys set. The same name keeps its place; a new name goes to the
// end and the old entry leaves.
void unisci_modifica(json::Ordered& profili, const QString& vecchio, const json::Ordered& modulo);

// The manager window over the main window. The header's active name is the one at opening.
class GestioneProfiliDialog : public QDialog {
    Q_OBJECT

public:
    explicit GestioneProfiliDialog(LudranoApp& app);

    // Rebuilds the list from the profiles file as it is now.
    void aggiorna_lista();
    void nuovo();
    void modifica(const QString& nome, const json::Ordered& profilo);
    void elimina(const QString& nome);
    void usa(const QString& nome, const json::Ordered& profilo);

    // The current list (rows "riga_<i>" with buttons "usa_<i>", "mod_<i>", "del_<i>").
    QWidget* elenco() const { return m_elenco; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Refuses a name that another profile of the file already holds.
    ControlloProfilo nome_libero(const QString& proprio);

    LudranoApp& m_app;
    QVBoxLayout* m_contenitore = nullptr;
    QWidget* m_elenco = nullptr;
};

} // namespace ludrano
