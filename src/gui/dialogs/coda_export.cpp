/*
 * Shows the queue of contacts held by the main window and acts on it directly, keeping no copy of
 * its own. The constructor builds the fixed parts, heading, scroll area and buttons, and then has
 * `ricostruisci` fill the scroll area from `_coda_export`. Removing a row changes the queue
 * through the main window and runs `ricostruisci` again, so the rows are remade from the queue
 * instead of being edited in place.
 */
#include "gui/dialogs/coda_export.h"

#include "config.h"
#include "gui/main_window.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// One line of text for a contact. An 8-character date is turned round, so 20240315 reads
// 15/03/2024, while a date of another length is shown as stored; the time keeps its first four
// characters, 143000 giving 1430. All values go into a single `arg` call, so a "%1" inside a field
// stays plain text and is not filled in by a later value.
QString riga_coda(const Qso& q)
{
    const QString data = q.get(u"qso_date");
    QString testo = QStringLiteral("%1  —  %2 %3  —  %4/%5")
                        .arg(q.get(u"call").toUpper(),
                             data.size() == 8 ? data.right(2) + u'/' + data.mid(4, 2) + u'/' + data.left(4) : data,
                             q.get(u"time_on").left(4), q.get(u"band").toUpper(), q.get(u"mode").toUpper());
    const QString sat = q.get(u"sat_name").trimmed();
    // A name of blanks alone counts as no satellite and adds nothing to the line.
    if (!sat.isEmpty())
        testo += QStringLiteral("  —  🛰 ") + sat;
    return testo;
}

} // namespace

CodaExportDialog::CodaExportDialog(LudranoApp* app) : QDialog(app), m_app(app)
{
    setObjectName(QStringLiteral("coda_export"));
    setWindowTitle(QStringLiteral("📋 Coda export"));
    setModal(true);
    resize(600, 480);
    const bool scuro = tema_scuro();
    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(QStringLiteral("📋 Coda export — %1 QSO").arg(app->_coda_export.size()), this);
    testa->setObjectName(QStringLiteral("intestazione"));
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:13pt;"));
    lay->addWidget(testa);
    auto* resta = new QLabel(T("dv_coda_resta"), this);
    resta->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    lay->addWidget(resta);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* elenco = new QWidget(scroll);
    m_righe = new QVBoxLayout(elenco);
    m_righe->setSpacing(2);
    // The layout is already on `elenco` when the scroll area takes it, which Qt needs for rows
    // added later to show.
    scroll->setWidget(elenco);
    lay->addWidget(scroll, 1);

    auto* bottoni = new QHBoxLayout;
    const auto bottone = [&](const char* nome, const QString& testo, const char* faccia, const char* hover) {
        auto* b = new QPushButton(testo, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setMinimumHeight(30);
        b->setStyleSheet(foglio_pulsante(scuro, uguale(faccia), uguale(hover), uguale("white"), 10));
        bottoni->addWidget(b);
        return b;
    };
    QPushButton* esporta = bottone("esporta", QStringLiteral("📤 Esporta selezione ▾"), "#2F855A", "#276749");
    connect(esporta, &QPushButton::clicked, this, [this, esporta] { m_app->_menu_esporta_selezione(esporta); });
    // Clearing goes through the main window, which owns the queue, and ends in `accept`; the close
    // button ends in `reject`.
    connect(bottone("svuota", QStringLiteral("🗑 Svuota coda"), "#C53030", "#9B2C2C"), &QPushButton::clicked, this, [this] {
        m_app->_deseleziona_qso();
        accept();
    });
    bottoni->addStretch(1);
    connect(bottone("chiudi", T("cm_chiudi"), "#718096", "#4A5568"), &QPushButton::clicked, this, &QDialog::reject);
    lay->addLayout(bottoni);
    // Needs `m_righe`, created above with the scroll area.
    ricostruisci();
    solo_principale_predefinito(this, "esporta");
}

void CodaExportDialog::ricostruisci()
{
    // A layout item does not own its widget, so both are deleted. The stretch at the end has no
    // widget, and deleting the null pointer does nothing.
    while (QLayoutItem* it = m_righe->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    QWidget* elenco = m_righe->parentWidget();
    // Reached when the last contact is removed: with one row left, its button empties the queue,
    // the rebuild finds nothing and the window closes.
    if (m_app->_coda_export.isEmpty()) {
        m_righe->addWidget(new QLabel(T("dv_coda_vuota"), elenco));
        reject();
        return;
    }
    int i = 0;
    for (const QsoPtr& q : m_app->_coda_export) {
        auto* riga = new QWidget(elenco);
        riga->setObjectName(QStringLiteral("riga_%1").arg(i++));
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(4, 0, 4, 0);
        auto* testo = new QLabel(riga_coda(*q), riga);
        // Fields come from the log; without this a label guesses the format, and a value that
        // looks like markup would be rendered instead of shown.
        testo->setTextFormat(Qt::PlainText);
        rl->addWidget(testo, 1);
        auto* togli = new QPushButton(QStringLiteral("✕"), riga);
        togli->setObjectName(QStringLiteral("togli"));
        togli->setFixedSize(26, 22);
        // Queued: the button goes with the row it removes.
        connect(togli, &QPushButton::clicked, this, [this, q] {
            // `q` is captured by value, as the loop's reference is gone by the time of the click.
            m_app->_rimuovi_da_coda(q);
            ricostruisci();
        }, Qt::QueuedConnection);
        rl->addWidget(togli);
        m_righe->addWidget(riga);
    }
    // Keeps a few rows at the top; the loop above takes it off with the rows at the next rebuild.
    m_righe->addStretch(1);
}

} // namespace ludrano
