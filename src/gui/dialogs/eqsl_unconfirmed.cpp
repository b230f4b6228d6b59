#include "gui/dialogs/eqsl_unconfirmed.h"

#include "config.h"
#include "core/adif.h"
#include "core/conferme.h"
#include "gui/dialogs/online_dialogs.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tasti_finestra.h"
#include "net/uploaders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ludrano {

namespace {

QString v(const Qso& q, const char* nome)
{
    return q.get(QString::fromLatin1(nome)).trimmed();
}

QPushButton* pulsante(QWidget* parent, const QString& testo, const char* faccia, const char* hover, bool grassetto)
{
    auto* b = new QPushButton(testo, parent);
    b->setFixedHeight(32);
    b->setStyleSheet(foglio_pulsante(false, uguale(faccia), uguale(hover), uguale("#FFFFFF"), 10, 4, grassetto));
    return b;
}

} // namespace

bool EqslUnconfirmedDialog::_is_swl_call(const QString& callsign)
{
    return conferme::is_swl_call(callsign);
}

EqslUnconfirmedDialog::EqslUnconfirmedDialog(LudranoApp* parent, const QsoList& qsos_unconf, const QString& eq_user,
                                             const QString& eq_pass)
    : QDialog(parent), app_ref(parent), m_righe(conferme::riduci_revisione(qsos_unconf)), m_user(eq_user),
      m_pass(eq_pass)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("📥 eQSL non abbinate — revisione"));
    resize(900, 560);

    for (const QsoPtr& q : app_ref->qsos_caricati)
        if (!v(*q, "qso_date").isEmpty() && !v(*q, "band").isEmpty())
            m_indice_log.insert(conferme::chiave_log(*q));

    QSet<QString> noti;
    if (const QString p = path_default(); QFileInfo::exists(p)) {
        QFile f(p);
        if (f.open(QIODevice::ReadOnly))
            noti = conferme::swl_noti(QString::fromUtf8(f.readAll()));
    }
    for (const QsoPtr& q : m_righe) {
        const QString call = v(*q, "call").toUpper();
        m_swl << (v(*q, "app_eqsl_swl").toUpper() == u"Y" || _is_swl_call(call) || noti.contains(call));
    }

    auto* l = new QVBoxLayout(this);
    l->addWidget(etichetta_testo(QStringLiteral("📥 %1 eQSL non abbinate al tuo log").arg(m_righe.size()), 13, nullptr, true));
    auto* aiuto = etichetta_testo(QStringLiteral("☑ = SWL (pre-rilevato).  Clicca colonna SWL per modificare. I QSO SWL vanno in "
                                           "swl_log.adi, gli altri puoi salvarli separatamente."),
                            10, "#718096");
    aiuto->setWordWrap(true);
    aiuto->setMaximumWidth(860);
    l->addWidget(aiuto);

    tabella = new QTableWidget(static_cast<int>(m_righe.size()), NumColonne, this);
    tabella->setObjectName(QStringLiteral("tabella"));
    tabella->setHorizontalHeaderLabels({QStringLiteral("SWL"), QStringLiteral("Callsign"), QStringLiteral("Data"),
                                        QStringLiteral("UTC"), QStringLiteral("Banda"), QStringLiteral("Modo"),
                                        QStringLiteral("Tipo rilevamento")});
    tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella->setTabKeyNavigation(false); // Tab leaves a read-only grid
    tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella->verticalHeader()->setVisible(false);
    tabella->verticalHeader()->setDefaultSectionSize(22);
    const int larghezze[] = {45, 140, 75, 50, 55, 60, 300};
    for (int c = 0; c < NumColonne; ++c) {
        tabella->setColumnWidth(c, larghezze[c]);
        tabella->horizontalHeader()->setSectionResizeMode(c, c == ColTipo ? QHeaderView::Stretch : QHeaderView::Interactive);
    }
    tabella->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #0D0D0D; color: #E2E8F0; font-family: Arial; font-size: 9pt; "
        "border: 1px solid #0D0D0D; gridline-color: #1A1A1A; }"
        "QHeaderView::section { background: #1A365D; color: white; font-family: Arial; font-size: 9pt; "
        "font-weight: bold; border: none; padding: 2px; }"));
    for (int r = 0; r < m_righe.size(); ++r) {
        const Qso& q = *m_righe[r];
        const QString data = v(q, "qso_date");
        const QString ora = v(q, "time_on").left(4);
        const QStringList testi = {
            QString(),
            v(q, "call").toUpper(),
            data.size() == 8 ? data.mid(6, 2) + u'/' + data.mid(4, 2) + u'/' + data.left(4) : data,
            ora.size() == 4 ? ora.left(2) + u':' + ora.mid(2) : ora,
            v(q, "band").toUpper(),
            v(q, "mode").toUpper(),
            QString()};
        for (int c = 0; c < NumColonne; ++c)
            tabella->setItem(r, c, new QTableWidgetItem(testi[c]));
        aggiorna_riga(r);
    }
    tabella->viewport()->installEventFilter(this);
    l->addWidget(tabella, 1);

    auto* legenda = new QHBoxLayout;
    legenda->addWidget(etichetta_testo(QStringLiteral("🟢 SWL con QSO nel log (OK)"), 9, "#48BB78"));
    legenda->addWidget(etichetta_testo(QStringLiteral("🟡 SWL senza QSO corrispondente (verificare)"), 9, "#F6AD55"));
    legenda->addWidget(etichetta_testo(QStringLiteral("🔵 QSO non abbinato"), 9, "#90CDF4"));
    legenda->addStretch(1);
    l->addLayout(legenda);

    auto* riga_path = new QHBoxLayout;
    riga_path->addWidget(etichetta_testo(QStringLiteral("swl_log.adi:"), 10, "#718096"));
    entry_path = new QLineEdit(path_default(), this);
    entry_path->setObjectName(QStringLiteral("entry_path"));
    riga_path->addWidget(entry_path, 1);
    auto* sfoglia = new QPushButton(QStringLiteral("…"), this);
    sfoglia->setObjectName(QStringLiteral("btn_sfoglia"));
    connect(sfoglia, &QPushButton::clicked, this, [this] {
        const QString p = prompts().save_file(this, QStringLiteral("swl_log.adi"), QStringLiteral("swl_log.adi"),
                                              QStringLiteral(".adi"), QStringLiteral("ADIF (*.adi *.adif)"));
        if (!p.isEmpty())
            entry_path->setText(p);
    });
    riga_path->addWidget(sfoglia);
    l->addLayout(riga_path);

    auto* pulsanti = new QHBoxLayout;
    lbl_conteggi = etichetta_testo(QString(), 9, "#718096");
    lbl_conteggi->setObjectName(QStringLiteral("lbl_conteggi"));
    // The counts wrap, so that the buttons beside them fit the window's own width.
    lbl_conteggi->setWordWrap(true);
    pulsanti->addWidget(lbl_conteggi, 1);
    auto* salva = pulsante(this, QStringLiteral("💾 Salva SWL in swl_log.adi"), "#2B6CB0", "#1A365D", true);
    salva->setObjectName(QStringLiteral("btn_salva_swl"));
    connect(salva, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_salva_swl);
    auto* carica = pulsante(this, QStringLiteral("📤 Carica swl_log.adi su eQSL"), "#276749", "#2F855A", true);
    carica->setObjectName(QStringLiteral("btn_upload"));
    connect(carica, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_upload_swl_log_eqsl);
    auto* altri = pulsante(this, QStringLiteral("💾 Salva altri come ADIF"), "#4A5568", "#2D3748", false);
    altri->setObjectName(QStringLiteral("btn_salva_altri"));
    connect(altri, &QPushButton::clicked, this, &EqslUnconfirmedDialog::_salva_non_swl);
    auto* chiudi = pulsante(this, T("cm_chiudi"), "#718096", "#4A5568", false);
    chiudi->setObjectName(QStringLiteral("btn_chiudi"));
    chiudi->setFixedWidth(80);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
    for (QPushButton* b : {salva, carica, altri, chiudi})
        pulsanti->addWidget(b);
    l->addLayout(pulsanti);
    aggiorna_conteggi();
    solo_principale_predefinito(this);
}

QString EqslUnconfirmedDialog::path_default() const
{
    const QString cartella =
        app_ref->filepath.isEmpty() ? QDir::homePath() : QFileInfo(app_ref->filepath).absolutePath();
    return QDir(cartella).filePath(QStringLiteral("swl_log.adi"));
}

QString EqslUnconfirmedDialog::path_scelto() const
{
    return entry_path->text().trimmed();
}

void EqslUnconfirmedDialog::aggiorna_riga(int r)
{
    const bool swl = m_swl[r];
    tabella->item(r, ColSwl)->setText(swl ? QStringLiteral("☑") : QStringLiteral("☐"));
    QString tipo;
    QColor colore;
    if (swl && m_indice_log.contains(conferme::chiave_log(*m_righe[r]))) {
        tipo = QStringLiteral("📻 SWL — ✓ QSO nel log");
        colore = QColor(0x48, 0xBB, 0x78);
    } else if (swl) {
        tipo = QStringLiteral("📻 SWL — ⚠ nessun QSO nel log");
        colore = QColor(0xF6, 0xAD, 0x55);
    } else {
        tipo = QStringLiteral("❓ QSO — data/banda/modo non combacia");
        colore = QColor(0x90, 0xCD, 0xF4);
    }
    tabella->item(r, ColTipo)->setText(tipo);
    for (int c = 0; c < NumColonne; ++c)
        tabella->item(r, c)->setForeground(colore);
}

void EqslUnconfirmedDialog::aggiorna_conteggi()
{
    const auto swl = static_cast<int>(std::count(m_swl.begin(), m_swl.end(), true));
    lbl_conteggi->setText(QStringLiteral("☑ %1 SWL (arancio)  ·  ❓ %2 QSO non abbinati (blu)")
                              .arg(swl)
                              .arg(m_righe.size() - swl));
}

void EqslUnconfirmedDialog::segna(int riga)
{
    if (riga < 0 || riga >= m_swl.size())
        return;
    m_swl[riga] = !m_swl[riga];
    aggiorna_riga(riga);
    aggiorna_conteggi();
}

bool EqslUnconfirmedDialog::eventFilter(QObject* o, QEvent* e)
{
    if (o == tabella->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        const QModelIndex i = tabella->indexAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && i.isValid() && i.column() == ColSwl)
            segna(i.row());
    }
    return QDialog::eventFilter(o, e);
}

QsoList EqslUnconfirmedDialog::_swl_selezionati() const
{
    QsoList out;
    for (int r = 0; r < m_righe.size(); ++r)
        if (m_swl[r])
            out << m_righe[r];
    return out;
}

QsoList EqslUnconfirmedDialog::_altri_selezionati() const
{
    QsoList out;
    for (int r = 0; r < m_righe.size(); ++r)
        if (!m_swl[r])
            out << m_righe[r];
    return out;
}

void EqslUnconfirmedDialog::_salva_swl()
{
    const QsoList swl = _swl_selezionati();
    if (swl.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Nessun SWL selezionato (☑)."));
        return;
    }
    QSet<QString> indice;
    for (const QsoPtr& q : app_ref->qsos_caricati)
        indice.insert(conferme::chiave_log(*q));
    QStringList senza;
    for (const QsoPtr& q : swl)
        if (!indice.contains(conferme::chiave_log(*q)))
            senza << v(*q, "call").toUpper();
    if (!senza.isEmpty()
        && !prompts().ask_yes_no(this, QStringLiteral("Attenzione — SWL senza QSO"),
                                 QStringLiteral("%1 SWL selezionati NON hanno un QSO corrispondente nel log:\n\n%2\n\n"
                                                "Salvare comunque?")
                                     .arg(senza.size())
                                     .arg(senza.mid(0, 10).join(QStringLiteral(", ")))))
        return;
    const QString path = path_scelto();
    try {
        const int n = conferme::aggiungi_a_swl_log(path, swl);
        prompts().info(this, QStringLiteral("Salvato"), QStringLiteral("%1 SWL salvati in:\n%2").arg(n).arg(path));
    } catch (const std::exception& e) {
        prompts().error(this, T("dxc_errore"), QString::fromStdString(e.what()));
    }
}

void EqslUnconfirmedDialog::_salva_non_swl()
{
    const QsoList altri = _altri_selezionati();
    if (altri.isEmpty()) {
        prompts().info(this, QStringLiteral("Info"), QStringLiteral("Nessun QSO non-SWL da salvare."));
        return;
    }
    const QString path = prompts().save_file(this, T("dv_salva_non_abb"), QStringLiteral("eqsl_non_abbinati.adi"),
                                             QStringLiteral(".adi"), QStringLiteral("ADIF (*.adi *.adif)"));
    // The review's rows are downloaded records, not contacts of the log.
    if (path.isEmpty() || !app_ref->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AltriRecord, altri.size()}))
        return;
    try {
        conferme::scrivi_adif_revisione(path, altri);
        app_ref->_scritto_non_intero(path);
        prompts().info(this, QStringLiteral("Salvato"),
                       QStringLiteral("%1 QSO salvati in:\n%2").arg(altri.size()).arg(path));
    } catch (const std::exception& e) {
        prompts().error(this, T("dxc_errore"), QString::fromStdString(e.what()));
    }
}

void EqslUnconfirmedDialog::_upload_swl_log_eqsl()
{
    if (m_user.trimmed().isEmpty() || m_pass.trimmed().isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("Credenziali eQSL non configurate nel profilo operatore."));
        return;
    }
    const QString path = path_scelto();
    if (!QFileInfo(path).isFile()) {
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("File non trovato:\n%1\n\nPrima salva gli SWL con '💾 Salva SWL in swl_log.adi'.")
                              .arg(path));
        return;
    }
    if (!prompts().ask_yes_no(this, QStringLiteral("Conferma upload"),
                              QStringLiteral("Caricare '%1' su eQSL?\n\nLe conferme SWL saranno visibili nell'inbox eQSL "
                                             "degli SWL.")
                                  .arg(QFileInfo(path).fileName())))
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        prompts().error(this, QStringLiteral("Errore lettura file"), f.errorString());
        return;
    }
    // The request runs on the progress window's worker, whose Cancel aborts it.
    auto* dlg = new SwlUploadDialog(this, m_user, m_pass);
    progresso_upload = dlg;
    dlg->show();
    dlg->avvia(QString::fromUtf8(f.readAll()));
}

void EqslUnconfirmedDialog::done(int r)
{
    if (!m_tema_ripristinato) {
        m_tema_ripristinato = true;
        app_ref->_ripristina_tema_ttk();
    }
    QDialog::done(r);
}

} // namespace ludrano
