/*
 * Asks for one field and one value, validates the pair and has the operator confirm it against the
 * number of contacts in the log. Nothing is written here: after acceptance the caller reads
 * campo(), valore() and contati() and does the writing. Until the confirmation is answered with
 * yes the dialog stays open, so a refused value can be corrected in place.
 */
#include "gui/dialogs/imposta_colonna.h"

#include "config.h"
#include "core/validazione_campi.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

// These names are shown in the combo box and returned unchanged by campo(), so they must be the
// real field keys. The size is fixed in the header: a shorter list would leave null pointers at
// the end, which would appear as blank entries.
const std::array<const char*, 36> ImpostaColonnaDialog::CAMPI = {
    "call",          "qso_date",      "time_on",       "band",          "freq",          "mode",
    "submode",       "rst_sent",      "rst_rcvd",      "gridsquare",    "country",       "dxcc",
    "cont",          "name",          "qth",           "sat_name",      "prop_mode",     "contest_id",
    "station_callsign", "operator",   "my_gridsquare", "my_country",    "my_cq_zone",    "my_itu_zone",
    "tx_pwr",        "antenna",       "qsl_sent",      "qsl_rcvd",      "qsl_sent_via",  "qsl_rcvd_via",
    "eqsl_qsl_sent", "eqsl_qsl_rcvd", "lotw_qsl_sent", "lotw_qsl_rcvd", "comment",       "notes",
};

// Keeps the address of the log, not a copy, so that applica() sees the records present when the
// button is pressed.
ImpostaColonnaDialog::ImpostaColonnaDialog(QWidget* parent, const QsoList& log) : QDialog(parent), m_log(&log)
{
    setObjectName(QStringLiteral("imposta_colonna"));
    setWindowTitle(QStringLiteral("Imposta colonna"));
    setModal(true);
    resize(320, 200);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(T("dv_campo_imp"), this));
    m_campo = new QComboBox(this);
    m_campo->setObjectName(QStringLiteral("campo"));
    for (const char* c : CAMPI)
        m_campo->addItem(QString::fromLatin1(c));
    m_campo->setCurrentIndex(0);
    lay->addWidget(m_campo);
    lay->addWidget(new QLabel(T("dv_valore_tutti"), this));
    m_valore = new QLineEdit(this);
    m_valore->setObjectName(QStringLiteral("valore"));
    lay->addWidget(m_valore);
    auto* b = new QPushButton(T("dv_applica_tutti"), this);
    b->setObjectName(QStringLiteral("applica"));
    b->setMinimumHeight(30);
    b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale("#276749"), uguale("#2F855A"), uguale("white"), 10, 4, true));
    connect(b, &QPushButton::clicked, this, &ImpostaColonnaDialog::applica);
    lay->addWidget(b);
    solo_principale_predefinito(this, "applica");
}

QString ImpostaColonnaDialog::campo() const
{
    return m_campo->currentText();
}

QString ImpostaColonnaDialog::valore() const
{
    // Blanks around the value are dropped here, so the check, the question and the caller all get
    // the same text.
    return m_valore->text().trimmed();
}

void ImpostaColonnaDialog::applica()
{
    // The same check as every other entry that writes a field: a bad value reaches no record.
    if (const QString errore = errore_campo(campo(), valore(), campo().toUpper()); !errore.isEmpty()) {
        prompts().warning(this, T("attenzione"), errore);
        // The dialog stays open with the rejected text in place and the cursor back in it.
        m_valore->setFocus();
        return;
    }
    // One snapshot serves both the number in the question and the list kept on yes. If the log
    // holds 120 contacts and another arrives while the box is up, the question said 120 and the
    // same 120 are kept.
    QsoList contati = *m_log;
    // The three texts go into a single arg() call, which fills the places in one pass. With
    // chained calls, a value such as "%3" typed by the operator would itself be replaced by the
    // count.
    const QString domanda = QStringLiteral("Impostare %1 = '%2' su tutti i %3 QSO del log?\n"
                                           "L'operazione sovrascrive eventuali valori già presenti in quel campo.")
                                .arg(campo().toUpper(), valore(), QString::number(contati.size()));
    // A "no" leaves m_contati as it was and the dialog open.
    if (prompts().ask_yes_no(this, QStringLiteral("Conferma"), domanda)) {
        m_contati = std::move(contati);
        accept();
    }
}

} // namespace ludrano
