/*
 * Looks up a callsign on HamQTH and shows the reply, with buttons that write single values into a
 * log contact. avvia_ricerca_hamqth() opens a small waiting window whose job runs the lookup; the
 * answer closes that window and leads to a message or to a HamQTHDialog. The reply's texts are
 * shortened for display alone: applica() writes the full value, after checking that the contact is
 * still among the loaded ones. The contact may be null, and the dialog then just shows the data.
 */
#include "gui/dialogs/hamqth_dialog.h"

#include "config.h"
#include "gui/lavoro_rete.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// Made without a parent: the dialog takes it over when the badge row joins its layout.
QLabel* distintivo(const QString& testo, const char* sfondo)
{
    auto* l = new QLabel(testo);
    l->setFixedSize(70, 24);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; font-size: 10pt; "
                                    "border-radius: 6px;")
                         .arg(QLatin1String(sfondo)));
    return l;
}

// The window keeps its dark face in either appearance: its colours are chosen for it.
const Coppia kFondoHamqth = uguale("#1A202C");

// A text of the reply on one line and at most `massimo` characters.
QString breve_hamqth(const QString& testo, int massimo = HamQTHDialog::kTestoMassimo)
{
    // The first cut bounds the work on a huge reply and leaves room for blanks that simplified()
    // will collapse. With a limit of 300, a text of 5000 characters is cut to 1200, put on one
    // line and, if still over 300, ends as 299 characters plus the ellipsis.
    QString t = testo.left(massimo * 4).simplified();
    if (t.size() > massimo)
        t = t.left(massimo - 1) + u'…';
    return t;
}

QLabel* testo_hamqth(const QString& testo, int pt, const char* colore, bool grassetto = false)
{
    auto* l = etichetta_testo(breve_hamqth(testo), pt);
    l->setStyleSheet(foglio_etichetta(false, uguale(colore), pt, grassetto, nullptr, &kFondoHamqth));
    // What does not fit is cut at the window's edge: the window never widens for it.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return l;
}

} // namespace

HamQTHDialog::HamQTHDialog(LudranoApp* parent, const net::InfoStazione& info_, QsoPtr qso)
    : QDialog(parent), info(info_), app_ref(parent), m_qso(std::move(qso))
{
    // The dialog deletes itself when closed, so it must be created with new, never on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(T("hqth_titolo"));
    setFixedWidth(480);
    resize(480, 420);
    // The palette paints the window in the same colour that testo_hamqth() gives its style sheets
    // as background.
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, QColor(QString::fromLatin1(kFondoHamqth.scuro)));
    fondo.setColor(QPalette::WindowText, QColor(0xE2, 0xE8, 0xF0));
    setPalette(fondo);
    setAutoFillBackground(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(20, 16, 20, 16);

    auto* titolo = testo_hamqth(QStringLiteral("📡 ") + info.callsign, 20, "#E2E8F0", true);
    titolo->setObjectName(QStringLiteral("titolo"));
    l->addWidget(titolo);
    if (!info.nick.isEmpty())
        l->addWidget(testo_hamqth(info.nick, 12, "#A0AEC0"));

    auto* griglia = new QGridLayout;
    // The captions' width hint is ignored, so this minimum is what gives their column its room;
    // the stretch set below hands the rest to the values.
    griglia->setColumnMinimumWidth(0, 120);
    int riga = 0;
    // An empty value takes no row, and `riga` advances only for rows shown: with a QTH but no
    // country, the continent goes to row 1, right under the QTH.
    auto voce = [&](const char* didascalia, const QString& valore, const char* colore) {
        if (valore.isEmpty())
            return;
        auto* d = testo_hamqth(QString::fromUtf8(didascalia), 10, "#A0AEC0");
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* v = testo_hamqth(valore, 11, colore, true);
        // The caption loses colon and spaces: "Zona CQ:" names its value "valore_ZonaCQ".
        v->setObjectName(QStringLiteral("valore_") + QString::fromUtf8(didascalia).remove(u':').remove(u' '));
        griglia->addWidget(d, riga, 0);
        griglia->addWidget(v, riga, 1);
        ++riga;
    };
    voce("QTH:", info.qth, "#E2E8F0");
    voce("Paese:", info.country, "#E2E8F0");
    voce("Continente:", info.continent, "#E2E8F0");
    voce("Zona CQ:", info.cq, "#E2E8F0");
    voce("Zona ITU:", info.itu, "#E2E8F0");
    voce("Locator:", info.grid, "#48BB78");
    voce("QSL via:", info.qsl_via, "#F6AD55");
    griglia->setColumnStretch(1, 1);
    l->addLayout(griglia);

    auto* badge = new QHBoxLayout;
    // Just an exact "Y" earns a badge; an empty or different answer shows nothing.
    if (info.lotw == u"Y")
        badge->addWidget(distintivo(QStringLiteral("LoTW ✓"), "#276749"));
    if (info.eqsl == u"Y")
        badge->addWidget(distintivo(QStringLiteral("eQSL ✓"), "#2B6CB0"));
    badge->addStretch(1);
    l->addLayout(badge);
    // HamQTH gives the birth year; the caption says so.
    if (!info.birth_year.isEmpty())
        l->addWidget(testo_hamqth(QStringLiteral("Anno di nascita: ") + info.birth_year, 9, "#A0AEC0"));

    if (m_qso) {
        l->addWidget(testo_hamqth(T("dv_applica_qso_sel"), 10, "#A0AEC0"));
        auto* pulsanti = new QHBoxLayout;
        // A value the reply lacks gets no button, so it cannot blank the contact's own field.
        auto bottone = [&](const QString& testo, const char* campo, const QString& valore) {
            if (valore.isEmpty())
                return;
            auto* b = new QPushButton(QStringLiteral("← ") + testo, this);
            b->setObjectName(QStringLiteral("applica_") + QLatin1String(campo));
            b->setFixedSize(90, 26);
            b->setStyleSheet(foglio_pulsante(false, uguale("#2B6CB0"), uguale("#2C5282"), uguale("#FFFFFF"), 9));
            // Value and caption are captured as copies, since the references end with this call.
            // `campo` stays a bare pointer, which holds because the callers below pass string
            // literals.
            connect(b, &QPushButton::clicked, this,
                    [this, campo, valore, testo] { applica(QString::fromLatin1(campo), valore, testo); });
            pulsanti->addWidget(b);
        };
        bottone(QStringLiteral("Nome op."), "name", info.nick);
        bottone(QStringLiteral("Locator"), "gridsquare", info.grid);
        bottone(QStringLiteral("QSL via"), "qsl_via", info.qsl_via);
        bottone(QStringLiteral("Country"), "country", info.country);
        pulsanti->addStretch(1);
        l->addLayout(pulsanti);
    }
    l->addStretch(1);
    auto* chiudi = new QPushButton(T("cm_chiudi"), this);
    chiudi->setObjectName(QStringLiteral("btn_chiudi"));
    chiudi->setFixedHeight(30);
    chiudi->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
    l->addWidget(chiudi);
    solo_principale_predefinito(this);
}

void HamQTHDialog::applica(const QString& campo, const QString& valore, const QString& etichetta)
{
    if (valore.isEmpty() || !m_qso)
        return;
    // The dialog's pointer does not prove that the contact is still in the log, so membership is
    // tested at each click, before anything is written.
    if (!app_ref->qsos_caricati.contains(m_qso)) {
        prompts().error(this, T("dxc_errore"),
                        QStringLiteral("Il QSO non è più nel log: nessun dato applicato."));
        return;
    }
    // The full value goes in; the shortened one is for the message below. The log is marked as
    // changed and the table refreshed before that message opens, and the dialog stays open for
    // further fields.
    m_qso->set(campo, valore);
    app_ref->_log_modificato = true;
    app_ref->_aggiorna_tree();
    prompts().info(this, QStringLiteral("Applicato"), etichetta + QStringLiteral(" → ") + breve_hamqth(valore));
}

void avvia_ricerca_hamqth(LudranoApp* app, const QString& call, QsoPtr qso, const QString& user,
                          const QString& pass)
{
    static const QString kNome = QStringLiteral("attesa_hamqth");
    // One lookup at a time: while its waiting window is open, a second request is dropped.
    if (AttesaRete::aperta(app, kNome))
        return;
    auto* attesa = new AttesaRete(app, kNome, T("hqth_titolo"), T("hqth_in_corso", {{"call", breve_hamqth(call)}}));
    // Shared by the job and by the cancel action, so it lives until the last of them is gone. The
    // job also copies `call`, because this function returns without waiting for the answer.
    auto client = std::make_shared<net::HamQTHClient>(user, pass);
    using Esito = std::pair<std::optional<net::InfoStazione>, QString>;
    // Delivered only while the small window (which holds the job) exists.
    attesa->lavoro.avvia<Esito>(
        [client, call] { return client->lookup(call); },
        [attesa, app, qso](Esito e) {
            // Read before close(), after which `attesa` is not touched again. A cancelled lookup
            // ends without a message.
            const bool annullato = attesa->lavoro.annullato();
            attesa->close();
            if (annullato)
                return;
            const auto& [info, errore] = e;
            // No station means the second half of the pair holds the reason: "NOT_FOUND" is an
            // ordinary answer and gets an information message, anything else an error with up to
            // 300 characters of its text.
            if (!info) {
                if (errore == u"NOT_FOUND")
                    prompts().info(app, T("hqth_titolo"), T("hqth_non_trovato"));
                else
                    prompts().error(app, QStringLiteral("HamQTH"), T("hqth_login_err", {{"msg", breve_hamqth(errore, 300)}}));
                return;
            }
            auto* d = new HamQTHDialog(app, *info, qso);
            d->show();
            in_primo_piano(d);
        },
        [client] { client->annulla(); });
    attesa->show();
    in_primo_piano(attesa);
}

} // namespace ludrano
