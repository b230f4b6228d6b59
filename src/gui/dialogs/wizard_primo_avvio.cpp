/*
 * Builds a fixed-size modal form of seven text entries and two buttons: one emits crea_richiesto,
 * the other rejects the dialog. The constructor makes a label and an entry per key of
 * CHIAVI_WIZARD and keeps the entries in m_campi. Whoever handles the signal reads them through
 * valori(), in the same order and as typed, since nothing is trimmed or checked here. Emitting the
 * signal does not close the dialog, so that is left to its receiver.
 */
#include "gui/dialogs/wizard_primo_avvio.h"

#include "config.h"
#include "core/avvio_profilo.h"
#include "gui/dialogs/gestione_profili.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// The wizard's labels stay Italian in both languages.
constexpr std::array<const char*, 7> ETICHETTE = {"Nome profilo", "Callsign", "Locator", "Nome operatore",
                                                  "QTH",          "CQ Zone",  "ITU Zone"};

} // namespace

WizardPrimoAvvio::WizardPrimoAvvio(QWidget* parent, const QString& prefill_call, const QString& prefill_loc)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("wizard_primo_avvio"));
    setWindowTitle(QStringLiteral("ADIF VEK 2.5 — Benvenuto"));
    setModal(true);
    setFixedSize(420, 400);

    auto* lay = new QVBoxLayout(this);
    auto* benvenuto = new QLabel(T("dv_benvenuto"), this);
    benvenuto->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15pt;"));
    lay->addWidget(benvenuto);
    auto* sotto = new QLabel(T("dv_crea_primo"), this);
    sotto->setStyleSheet(QStringLiteral("color:%1;font-size:11pt;").arg(colore_secondario()));
    lay->addWidget(sotto);
    lay->addSpacing(6);

    // One index runs through ETICHETTE, CHIAVI_WIZARD, CAMPI_PROFILO and m_campi, so a field added
    // or moved in one must follow in the others. Position 1 is the callsign and position 2 the
    // locator, which the prefills after the loop rely on.
    for (std::size_t i = 0; i < CHIAVI_WIZARD.size(); ++i) {
        auto* riga = new QHBoxLayout;
        auto* l = new QLabel(QString::fromUtf8(ETICHETTE[i]), this);
        l->setMinimumWidth(120); // wider only where the face needs it, never clipped
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("font-size:11pt;"));
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(CHIAVI_WIZARD[i]));
        e->setFixedWidth(200);
        // The same examples as the profile form's first rows.
        e->setPlaceholderText(QString::fromUtf8(CAMPI_PROFILO[i].segnaposto));
        riga->addWidget(l);
        riga->addWidget(e);
        riga->addStretch(1);
        lay->addLayout(riga);
        m_campi[i] = e;
    }
    // A prefill is the entry's text, so that Create takes what the operator sees.
    m_campi[1]->setText(prefill_call);
    m_campi[2]->setText(prefill_loc);
    lay->addStretch(1);

    auto* basso = new QHBoxLayout;
    const bool scuro = tema_scuro();
    auto* crea = new QPushButton(T("dv_crea_inizia"), this);
    crea->setObjectName(QStringLiteral("crea"));
    crea->setFixedHeight(38);
    crea->setStyleSheet(foglio_pulsante(scuro, uguale("#276749"), uguale("#2F855A"), uguale("white"), 13, 4, true));
    auto* salta = new QPushButton(T("dv_salta"), this);
    salta->setObjectName(QStringLiteral("salta"));
    salta->setFixedSize(80, 38);
    salta->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 11));
    // Push buttons in a QDialog start out auto-default, so Enter in an entry could press one of
    // them. Both are cleared before solo_principale_predefinito() runs on the finished dialog.
    for (QPushButton* b : {crea, salta})
        b->setAutoDefault(false);
    basso->addWidget(crea, 1);
    basso->addWidget(salta);
    lay->addLayout(basso);
    connect(crea, &QPushButton::clicked, this, &WizardPrimoAvvio::crea_richiesto);
    connect(salta, &QPushButton::clicked, this, &QDialog::reject);
    solo_principale_predefinito(this);
}

std::array<QString, 7> WizardPrimoAvvio::valori() const
{
    std::array<QString, 7> v;
    for (std::size_t i = 0; i < m_campi.size(); ++i)
        v[i] = m_campi[i]->text();
    return v;
}

void WizardPrimoAvvio::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // There is no first-time flag here, so a dialog hidden and shown again comes through this call
    // again.
    in_primo_piano(this);
}

} // namespace ludrano
