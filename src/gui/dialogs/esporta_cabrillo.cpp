/*
 * Builds the Cabrillo header form from the table cabrillo::campi_modulo() and writes the contacts
 * under the header typed into it. The constructor walks that table to create the entries and
 * intestazione() walks it again to read them back, so a field's tag is the key that joins the two.
 * genera_cbr() runs the export as a chain of callsign, path, confirmation, contacts and write; a
 * step that fails or is refused returns with the form still open, and within that chain only a
 * finished write closes it. The Uso given at construction sets sizes and buttons and decides
 * whether the written file is opened.
 */
#include "gui/dialogs/esporta_cabrillo.h"

#include "config.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"
#include "platform/opener.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace ludrano {

// The scrolling area and m_righe are made before the loop over the fields, because add_field()
// appends to m_righe and takes its parent widget as the parent of the new label and entry.
EsportaCabrilloDialog::EsportaCabrilloDialog(ContattiDelComando contatti, const QString& callsign_stazione,
                                             const QString& filepath, QWidget* parent, Uso uso)
    : QDialog(parent)
    , m_contatti(std::move(contatti))
    , m_filepath(filepath)
    , m_uso(uso)
{
    const bool editor = uso == Uso::Editor;
    const int w_etichetta = editor ? 130 : 140;
    const int w_campo = editor ? 240 : 260;
    setObjectName(QStringLiteral("esporta_cabrillo"));
    setWindowTitle(editor ? QStringLiteral("Esporta Cabrillo") : QStringLiteral("Esporta Cabrillo Contest"));
    if (editor)
        setFixedSize(460, 420);
    else
        setFixedSize(480, 460);
    setWindowModality(Qt::ApplicationModal);

    const bool scuro = tema_scuro();
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(10);

    auto* testa = new QLabel(T("dv_esporta_cbr"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:%1pt;").arg(editor ? 12 : 13));
    lay->addWidget(testa, 0, Qt::AlignHCenter);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("campi"));
    scroll->setFixedHeight(editor ? 260 : 300);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* area = new QWidget(scroll);
    m_righe = new QVBoxLayout(area);
    m_righe->setContentsMargins(4, 6, 4, 6);
    m_righe->setSpacing(6);

    const cabrillo::Intestazione iniziale = cabrillo::Intestazione::predefinita(callsign_stazione);
    for (const cabrillo::CampoModulo& c : cabrillo::campi_modulo()) {
        // The contest is picked from a fixed list, so it gets a combo box of its own in m_contest
        // and never enters m_campi; intestazione() makes the same distinction by tag.
        if (c.tag == u"CONTEST") {
            // A label above the choice list, both in the entries' column.
            auto* colonna = new QVBoxLayout;
            colonna->setSpacing(2);
            colonna->addWidget(new QLabel(c.etichetta, area));
            m_contest = new QComboBox(area);
            m_contest->setObjectName(c.tag);
            m_contest->setFixedWidth(w_campo);
            for (const char* nome : cabrillo::CONTEST_CABRILLO)
                m_contest->addItem(QString::fromLatin1(nome));
            // The combo box is not editable, so this selects the entry with that exact text; a
            // starting text that is not in the list leaves the first contest selected.
            m_contest->setCurrentText(iniziale.*c.valore);
            colonna->addWidget(m_contest);
            auto* riga = new QHBoxLayout;
            riga->addStretch(1);
            auto* rientro = new QWidget(area); // stands where the other rows have their label
            rientro->setFixedWidth(w_etichetta);
            riga->addWidget(rientro);
            riga->addLayout(colonna);
            riga->addStretch(1);
            m_righe->addLayout(riga);
            continue;
        }
        QLineEdit* e = add_field(c.etichetta, iniziale.*c.valore, c.placeholder);
        e->setObjectName(c.tag);
        if (editor) {
            e->setFixedWidth(w_campo);
            // The row just added is the last item of m_righe, since the closing stretch is
            // appended only after the loop. Inside it item 0 is a stretch, item 1 the label and
            // item 2 the entry, so this narrows the label from the 140 set by add_field() to the
            // editor's 130. A change to the row's order in add_field() must be carried here.
            if (auto* riga = qobject_cast<QHBoxLayout*>(m_righe->itemAt(m_righe->count() - 1)->layout()))
                riga->itemAt(1)->widget()->setFixedWidth(w_etichetta);
        }
        m_campi.insert(c.tag, e);
    }
    // Takes the spare height below the rows, which keeps them packed at the top of the area.
    m_righe->addStretch(1);
    scroll->setWidget(area);
    lay->addWidget(scroll);

    auto* genera = new QPushButton(editor ? T("dv_genera_cbr") : QStringLiteral("📄 Genera Cabrillo"), this);
    genera->setObjectName(QStringLiteral("genera"));
    genera->setFixedHeight(editor ? 32 : 38);
    genera->setDefault(true);
    if (editor) {
        genera->setStyleSheet(foglio_pulsante(scuro, uguale("#276749"), uguale("#22543D"), uguale("white"), 10, 4, true));
        auto* annulla = new QPushButton(T("cm_annulla"), this);
        annulla->setObjectName(QStringLiteral("cm_annulla"));
        annulla->setFixedHeight(32);
        annulla->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
        connect(annulla, &QPushButton::clicked, this, [this] {
            QWidget* sopra = parentWidget();
            close();
            if (sopra) {
                sopra->raise();
                sopra->activateWindow();
            }
        });
        auto* riga = new QHBoxLayout;
        riga->addWidget(genera);
        riga->addWidget(annulla);
        lay->addLayout(riga);
    } else {
        genera->setStyleSheet(foglio_pulsante(scuro, uguale("#4A5568"), uguale("#2D3748"), uguale("white"), 10, 4, true));
        lay->addWidget(genera);
    }
    connect(genera, &QPushButton::clicked, this, &EsportaCabrilloDialog::genera_cbr);
    solo_principale_predefinito(this, "genera");
}

// Appends the row at the end of m_righe with the wider form's sizes, 140 and 260; the constructor
// overrides them for the editor. The stretches on both sides keep the pair centred. The entry is
// not registered in m_campi here: the caller does that under the field's tag.
QLineEdit* EsportaCabrilloDialog::add_field(const QString& lbl, const QString& predefinito, const QString& ph)
{
    auto* riga = new QHBoxLayout;
    auto* etichetta = new QLabel(lbl, m_righe->parentWidget());
    etichetta->setFixedWidth(140);
    etichetta->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* e = new QLineEdit(predefinito, m_righe->parentWidget());
    e->setFixedWidth(260);
    e->setPlaceholderText(ph);
    riga->addStretch(1);
    riga->addWidget(etichetta);
    riga->addWidget(e);
    riga->addStretch(1);
    m_righe->addLayout(riga);
    return e;
}

cabrillo::Intestazione EsportaCabrilloDialog::intestazione() const
{
    cabrillo::Intestazione h;
    // Each table row holds a pointer to the header member it fills, so a new text field in the
    // table needs no change here. The lookup in m_campi is dereferenced unchecked: it relies on
    // the constructor having inserted an entry for each tag other than CONTEST.
    for (const cabrillo::CampoModulo& c : cabrillo::campi_modulo())
        h.*c.valore = c.tag == u"CONTEST" ? m_contest->currentText() : m_campi.value(c.tag)->text();
    return h;
}

void EsportaCabrilloDialog::genera_cbr()
{
    const cabrillo::Intestazione h = intestazione();
    // Checked before the path is asked for, so that the operator does not choose a file for a
    // header that cannot be used.
    if (cabrillo::callsign_intestazione(h.callsign).isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Inserire il callsign."));
        return;
    }
    const QString path =
        prompts().save_file(this, T("dv_salva_cbr"), cabrillo::nome_proposto(m_filepath, h.contest),
                            QStringLiteral(".cbr"), QStringLiteral("Cabrillo (*.cbr *.log);;All (*.*)"));
    // A contest file over a file of the log asks first, as every write that is not the log.
    LudranoApp* app = app_sopra(this);
    if (path.isEmpty())
        return;
    std::optional<LudranoApp::ScritturaConfermata> conferma;
    // With an application above, an empty answer means the write was not confirmed and ends the
    // export. Without one, conferma stays empty and the file is written directly further down.
    if (app && !(conferma = app->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AltroFile})))
        return;
    // The contacts are resolved only now, after the file dialog and the confirmation, because the
    // list can change while those are open. An empty optional stops the export before anything is
    // written.
    const std::optional<QsoList> qsos =
        app ? app->_contatti_alla_conferma(this, m_contatti, conferma) : m_contatti.risolvi();
    if (!qsos)
        return;
    // A failure while writing is reported over the form and returns before close(), so the header
    // typed in is kept for another try.
    try {
        const auto scrivi = [&] { cabrillo::scrivi_cabrillo(path, h, *qsos); };
        if (conferma)
            app->_scrivi_confermata(*conferma, scrivi);
        else
            scrivi();
    } catch (const std::exception& e) {
        prompts().error(this, QStringLiteral("Errore"),
                        QStringLiteral("Impossibile salvare:\n") + QString::fromUtf8(e.what()));
        return;
    }
    // Taken before close(), because the closing messages hang on the window underneath and no
    // longer on this one. It may be null.
    QWidget* sopra = parentWidget();
    const qsizetype esclusi = cabrillo::non_scrivibili(*qsos);
    // The count reported is of contacts written, not of those handed over: with 12 contacts of
    // which 2 cannot be written, the message says 10 and the note adds the 2.
    const qsizetype scritti = qsos->size() - esclusi;
    const QString nota = esclusi > 0 ? u'\n' + T("cbr_non_scritti", {{"n", static_cast<int>(esclusi)}}) : QString();
    if (m_uso == Uso::Editor) {
        close();
        if (sopra) {
            sopra->raise();
            sopra->activateWindow();
        }
        prompts().info(sopra, QStringLiteral("Esportato"),
                       QStringLiteral("%1 QSO in Cabrillo:\n%2").arg(scritti).arg(QFileInfo(path).fileName()) + nota);
        return;
    }
    const QString esito =
        QStringLiteral("%1 QSO esportati in Cabrillo:\n%2").arg(scritti).arg(QFileInfo(path).fileName()) + nota;
    close();
    prompts().info(sopra, QStringLiteral("Esportato"), esito);
    platform::apri_file(path); // a missing default application is no failure of the export
}

void EsportaCabrilloDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    in_primo_piano(this);
}

} // namespace ludrano
