#include "gui/dialogs/online_dialogs.h"

#include "config.h"
#include "core/adif.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// The progress text of the Cloudlog and Club Log runs.
QString testo_in_corso(int i, int n, const Qso&)
{
    return T("cl_in_corso", {{"n", QString::number(i)}, {"tot", QString::number(n)}});
}

QString call_di(const Qso& q)
{
    return q.get(u"call").toUpper();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The shared window

UploadDialog::UploadDialog(QWidget* parent, QsoList* qsos_visibili_, QsoList qsos_coda_, const QString& marca,
                           const QString& titolo, const QString& sottotitolo, int altezza)
    : QDialog(parent), qsos_visibili(qsos_visibili_), qsos_coda(std::move(qsos_coda_))
{
    setWindowTitle(titolo);
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(520);
    resize(520, altezza);
    setMinimumHeight(altezza);
    setMaximumHeight(QWIDGETSIZE_MAX);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(20, 16, 20, 16);
    auto* intestazione = etichetta_testo(marca + u' ' + titolo, 15, nullptr, true);
    intestazione->setObjectName(QStringLiteral("titolo"));
    m_layout->addWidget(intestazione);
    auto* sotto = etichetta_testo(sottotitolo, 10, "#718096");
    sotto->setObjectName(QStringLiteral("sottotitolo"));
    sotto->setWordWrap(true);
    m_layout->addWidget(sotto);
}

void UploadDialog::aggiungi_scope(const char* chiave_tutti, const char* chiave_coda)
{
    auto* cornice = new QGroupBox(this);
    auto* l = new QVBoxLayout(cornice);
    rb_tutti = new QRadioButton(T(chiave_tutti, {{"n", QString::number(qsos_visibili->size())}}), cornice);
    rb_tutti->setObjectName(QStringLiteral("scope_tutti"));
    rb_coda = new QRadioButton(T(chiave_coda, {{"n", QString::number(qsos_coda.size())}}), cornice);
    rb_coda->setObjectName(QStringLiteral("scope_coda"));
    rb_tutti->setChecked(true);
    rb_coda->setEnabled(!qsos_coda.isEmpty());
    l->addWidget(rb_tutti);
    l->addWidget(rb_coda);
    m_layout->addWidget(cornice);
}

void UploadDialog::aggiungi_progresso(bool con_etichetta, int altezza_log)
{
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setFixedSize(460, 16);
    progress->setTextVisible(false);
    progress->setRange(0, 100);
    progress->setValue(0);
    m_layout->addWidget(progress);
    if (con_etichetta) {
        lbl_progress = etichetta_testo(QString(), 11);
        lbl_progress->setObjectName(QStringLiteral("lbl_progress"));
        m_layout->addWidget(lbl_progress);
    }
    txt_log = new QPlainTextEdit(this);
    txt_log->setObjectName(QStringLiteral("txt_log"));
    txt_log->setReadOnly(true);
    txt_log->setStyleSheet(QStringLiteral("font-size: 10pt;"));
    txt_log->setMinimumHeight(altezza_log);
    m_layout->addWidget(txt_log, 1);
}

void UploadDialog::aggiungi_pulsanti(const QString& testo_carica, const QString& testo_annulla, int pt_carica)
{
    auto* riga = new QHBoxLayout;
    btn_carica = new QPushButton(testo_carica, this);
    btn_carica->setObjectName(QStringLiteral("btn_carica"));
    btn_carica->setFixedHeight(38);
    btn_carica->setStyleSheet(
        foglio_pulsante(false, uguale("#276749"), uguale("#2F855A"), uguale("#FFFFFF"), pt_carica, 4, true));
    connect(btn_carica, &QPushButton::clicked, this, [this] { _avvia_upload(); });
    btn_annulla = new QPushButton(testo_annulla, this);
    btn_annulla->setObjectName(QStringLiteral("btn_annulla"));
    btn_annulla->setFixedSize(100, 38);
    btn_annulla->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
    connect(btn_annulla, &QPushButton::clicked, this, &UploadDialog::_chiudi);
    riga->addWidget(btn_carica, 1);
    riga->addWidget(btn_annulla);
    m_layout->addLayout(riga);
}

QString UploadDialog::var_scope() const
{
    return rb_coda && rb_coda->isChecked() ? QStringLiteral("coda") : QStringLiteral("tutti");
}

QsoList UploadDialog::lista_scelta() const
{
    return var_scope() == u"coda" ? qsos_coda : *qsos_visibili;
}

void UploadDialog::_log(const QString& testo)
{
    txt_log->appendPlainText(testo);
    txt_log->verticalScrollBar()->setValue(txt_log->verticalScrollBar()->maximum());
}

void UploadDialog::_chiudi()
{
    _annulla = true;
    close();
}

void UploadDialog::done(int r)
{
    _annulla = true;
    QDialog::done(r);
    if (m_in_corsa > 0)
        m_chiusa = true;
    else
        deleteLater();
}

UploadDialog::Corsa::Corsa(UploadDialog* d) : m_d(d)
{
    ++m_d->m_in_corsa;
}

UploadDialog::Corsa::~Corsa()
{
    if (--m_d->m_in_corsa == 0 && m_d->m_chiusa)
        m_d->deleteLater();
}

bool UploadDialog::gestisci_input()
{
    repaint();
    QCoreApplication::processEvents();
    return !m_chiusa && !_annulla;
}

bool UploadDialog::corsa_per_record(const QsoList& lista,
                                    const std::function<QString(int i, int n, const Qso&)>& testo_progresso,
                                    const std::function<Riga(const Qso&)>& invia, std::chrono::milliseconds pausa,
                                    Conteggi& c)
{
    btn_carica->setEnabled(false);
    _annulla = false;
    c = {};
    const int n = static_cast<int>(lista.size());
    progress->setRange(0, std::max(n, 1));
    for (int i = 1; i <= n; ++i) {
        const Qso& q = *lista[i - 1];
        progress->setValue(i);
        lbl_progress->setText(testo_progresso(i, n, q));
        if (!gestisci_input())
            return false;
        const Riga r = invia(q);
        switch (r.tipo) {
        case Tipo::Caricato: ++c.ok; break;
        case Tipo::Duplicato: ++c.dup; break;
        case Tipo::Errore:
            ++c.err;
            c.errori << r.errore;
            break;
        }
        _log(r.log);
        if (pausa.count() > 0)
            QThread::msleep(static_cast<unsigned long>(pausa.count()));
    }
    btn_carica->setEnabled(true);
    return true;
}

UploadDialog::Riga UploadDialog::riga_di(const net::EsitoUpload& e, const QString& call, const QString& testo_dup)
{
    if (e.ok && e.dup)
        return {Tipo::Duplicato, QStringLiteral("⊘ %1 — %2").arg(call, testo_dup), {}};
    if (e.ok)
        return {Tipo::Caricato, QStringLiteral("✓ %1 — caricato").arg(call), {}};
    return {Tipo::Errore, QStringLiteral("✗ %1 — ERRORE: %2").arg(call, e.msg), QStringLiteral("%1: %2").arg(call, e.msg)};
}

bool UploadDialog::inizia_trasferimento(const QString& testo_in_corso)
{
    btn_carica->setEnabled(false);
    lbl_progress->setText(testo_in_corso);
    progress->setRange(0, 0);
    if (!gestisci_input())
        return false;
    return true;
}

void UploadDialog::fine_trasferimento(bool ok, const QString& msg)
{
    progress->setRange(0, 100);
    progress->setValue(ok ? 100 : 0);
    lbl_progress->clear();
    _log((ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + msg);
    btn_carica->setEnabled(true);
}

// ---------------------------------------------------------------------------------------------
// Cloudlog

CloudlogUploadDialog::CloudlogUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& cl_url,
                                           const QString& cl_key, const QString& cl_station)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📡"), T("cl_titolo"), cl_url, 480),
      uploader(std::make_unique<net::CloudlogUploader>(cl_url, cl_key, cl_station))
{
    auto* riga = new QHBoxLayout;
    lbl_test = etichetta_testo(QString(), 11);
    lbl_test->setObjectName(QStringLiteral("lbl_test"));
    lbl_test->setWordWrap(true);
    btn_test = new QPushButton(T("cl_test"), this);
    btn_test->setObjectName(QStringLiteral("btn_test"));
    btn_test->setFixedSize(170, 30);
    connect(btn_test, &QPushButton::clicked, this, &CloudlogUploadDialog::_test);
    riga->addWidget(lbl_test, 1);
    riga->addWidget(btn_test);
    m_layout->addLayout(riga);
    aggiungi_scope("cl_scope_tutti", "cl_scope_coda");
    aggiungi_progresso(true, 140);
    aggiungi_pulsanti(T("cl_carica_btn"), T("cl_annulla"));
}

void CloudlogUploadDialog::_test()
{
    lbl_test->setText(QStringLiteral("…"));
    lbl_test->setStyleSheet(QStringLiteral("font-size: 11pt; color: %1;").arg(leggibile(QStringLiteral("#718096"), tema_scuro())));
    repaint();
    const auto [ok, msg] = uploader->test_connection();
    lbl_test->setText(ok ? T("cl_test_ok") : T("cl_test_ko") + msg);
    lbl_test->setStyleSheet(
        QStringLiteral("font-size: 11pt; color: %1;").arg(leggibile(QString::fromLatin1(ok ? "#48BB78" : "#E53E3E"), tema_scuro())));
}

void CloudlogUploadDialog::_avvia_upload()
{
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    Corsa corsa(this);
    Conteggi c;
    const bool finita = corsa_per_record(
        lista,
        testo_in_corso,
        [this](const Qso& q) {
            return riga_di(uploader->upload_qso(q), call_di(q), QStringLiteral("duplicato, scartato da Cloudlog"));
        },
        std::chrono::milliseconds(0), c);
    if (!finita)
        return;
    QString testo = T("cl_riepilogo", {{"ok", QString::number(c.ok)},
                                       {"dup", QString::number(c.dup)},
                                       {"err", QString::number(c.err)}});
    if (!c.errori.isEmpty())
        testo += QStringLiteral("\n\n") + T("cl_dettaglio_errori") + u'\n' + c.errori.mid(0, 10).join(u'\n');
    prompts().info(this, T("successo"), testo);
}

// ---------------------------------------------------------------------------------------------
// Club Log

ClublogUploadDialog::ClublogUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& cb_email,
                                         const QString& cb_password, const QString& cb_callsign, const QString& cb_api)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📋"), T("cb_titolo"),
                   QStringLiteral("%1  ·  %2").arg(cb_callsign, cb_email), 460),
      uploader(std::make_unique<net::ClublogUploader>(cb_email, cb_password, cb_callsign, cb_api))
{
    aggiungi_scope("cb_scope_tutti", "cb_scope_coda");
    aggiungi_progresso(true, 160);
    aggiungi_pulsanti(T("cb_carica_btn"), T("cl_annulla"));
}

void ClublogUploadDialog::_avvia_upload()
{
    Corsa corsa(this);
    if (var_scope() == u"tutti") {
        // The whole active list in one request.
        _annulla = false;
        const QsoList lista = *qsos_visibili;
        if (!inizia_trasferimento(T("cb_in_corso_bulk")))
            return;
        const auto [ok, msg] = uploader->upload_bulk_adif(adif::testo_upload(lista), QStringLiteral("adif_vek_export.adi"));
        fine_trasferimento(ok, msg);
        prompts().info(this, ok ? T("successo") : T("errore"), T("cb_riepilogo_bulk", {{"msg", msg}}));
        return;
    }
    Conteggi c;
    const bool finita = corsa_per_record(
        qsos_coda,
        testo_in_corso,
        [this](const Qso& q) {
            return riga_di(uploader->upload_qso_realtime(q), call_di(q), QStringLiteral("duplicato"));
        },
        pausa, c);
    if (!finita)
        return;
    prompts().info(this, T("successo"),
                   T("cb_riepilogo_rt", {{"ok", QString::number(c.ok)},
                                         {"dup", QString::number(c.dup)},
                                         {"err", QString::number(c.err)}}));
}

// ---------------------------------------------------------------------------------------------
// LoTW

LotwUploadDialog::LotwUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& tqsl_path_,
                                   const QString& station_location_)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📡"), T("lw_titolo"),
                   QStringLiteral("%1  ·  %2")
                       .arg(station_location_, QFileInfo(net::LotwUploader::percorso_tqsl(tqsl_path_)).fileName()), 460),
      tqsl_path(tqsl_path_),
      station_location(station_location_)
{
    if (!QFileInfo(tqsl_path).isFile()) {
        auto* avviso = etichetta_testo(T("lw_tqsl_non_trovato", {{"path", tqsl_path}}), 10, "#E53E3E");
        avviso->setObjectName(QStringLiteral("lbl_tqsl_non_trovato"));
        avviso->setWordWrap(true);
        avviso->setMaximumWidth(460);
        m_layout->addWidget(avviso);
    }
    aggiungi_scope("lw_scope_tutti", "lw_scope_coda");
    auto* lbl_pw = etichetta_testo(T("lw_password_opt"), 10, "#718096");
    lbl_pw->setWordWrap(true);
    lbl_pw->setMaximumWidth(460);
    m_layout->addWidget(lbl_pw);
    entry_pw = new QLineEdit(this);
    entry_pw->setObjectName(QStringLiteral("entry_pw"));
    entry_pw->setEchoMode(QLineEdit::Password);
    entry_pw->setFixedWidth(200);
    m_layout->addWidget(entry_pw);
    aggiungi_progresso(false, 120);
    aggiungi_pulsanti(T("lw_carica_btn"), T("cl_annulla"));
}

void LotwUploadDialog::_avvia_upload()
{
    if (!QFileInfo(tqsl_path).isFile()) {
        prompts().error(this, T("errore"), T("lw_tqsl_non_trovato", {{"path", tqsl_path}}));
        return;
    }
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    Corsa corsa(this);
    _annulla = false;
    btn_carica->setEnabled(false);
    _log(T("lw_in_corso"));
    if (!gestisci_input())
        return;
    int code = -1;
    QString messaggio, errori;
    try {
        net::LotwUploader tqsl(tqsl_path, station_location, entry_pw->text());
        tqsl.timeout = timeout_tqsl;
        const auto esito = tqsl.upload(lista);
        code = esito.exit_code;
        messaggio = esito.messaggio;
        errori = esito.stderr_tqsl;
    } catch (const net::LotwUploader::Errore& e) {
        messaggio = e.timeout ? QStringLiteral("Timeout: tqsl non ha risposto entro 3 minuti.")
                              : QString::fromStdString(e.what());
    }
    btn_carica->setEnabled(true);
    _log(QStringLiteral("[exit code %1] %2").arg(code).arg(messaggio));
    if (const QString e = errori.trimmed(); !e.isEmpty()) {
        const QStringList righe = e.split(u'\n');
        for (const QString& r : righe.mid(std::max<qsizetype>(0, righe.size() - 6)))
            _log(QStringLiteral("  ") + r);
    }
    if (code == 0)
        prompts().info(this, T("successo"), messaggio);
    else if (code == 9)
        prompts().warning(this, T("lw_esito"), messaggio);
    else
        prompts().error(this, T("lw_esito"), messaggio);
}

// ---------------------------------------------------------------------------------------------
// eQSL

EqslUploadDialog::EqslUploadDialog(QWidget* parent, QsoList* visibili, QsoList coda, const QString& eq_user,
                                   const QString& eq_pass, const QString& eq_qth)
    : UploadDialog(parent, visibili, std::move(coda), QStringLiteral("📨"), T("eq_titolo"), eq_user, 440),
      uploader(std::make_unique<net::EqslUploader>(eq_user, eq_pass, eq_qth))
{
    aggiungi_scope("eq_scope_tutti", "eq_scope_coda");
    aggiungi_progresso(true, 140);
    aggiungi_pulsanti(T("eq_carica_btn"), T("cl_annulla"));
}

void EqslUploadDialog::_avvia_upload()
{
    const QsoList lista = lista_scelta();
    if (lista.isEmpty()) {
        prompts().warning(this, T("attenzione"), QStringLiteral("Nessun QSO da caricare."));
        return;
    }
    Corsa corsa(this);
    _annulla = false;
    if (!inizia_trasferimento(T("eq_in_corso")))
        return;
    const net::EsitoEqsl e = uploader->upload_adif(adif::testo_upload(lista));
    fine_trasferimento(e.ok, e.msg);
    prompts().info(this, e.ok ? T("successo") : T("errore"), T("eq_riepilogo", {{"msg", e.msg}}));
}

// ---------------------------------------------------------------------------------------------
// QO-100 DX Club

QO100UploadDialog::QO100UploadDialog(QWidget* parent, QsoList* visibili, const QString& api_key,
                                     const QString& station_callsign, const QString& my_grid)
    : UploadDialog(parent, visibili, {}, QStringLiteral("🛰"), T("qo100_titolo"),
                   QStringLiteral("%1  ·  %2 QSO via QO-100 trovati")
                       .arg(station_callsign)
                       .arg(net::QO100Uploader::_filtra_qo100(*visibili).size()),
                   460),
      qsos_qo100(net::QO100Uploader::_filtra_qo100(*visibili)),
      uploader(std::make_unique<net::QO100Uploader>(api_key, station_callsign, my_grid))
{
    if (qsos_qo100.isEmpty()) {
        auto* avviso = etichetta_testo(T("qo100_no_qso"), 11, "#F6AD55");
        avviso->setObjectName(QStringLiteral("lbl_no_qso"));
        avviso->setWordWrap(true);
        avviso->setMaximumWidth(460);
        m_layout->addWidget(avviso);
        m_layout->addStretch(1);
        auto* chiudi = new QPushButton(T("cm_chiudi"), this);
        chiudi->setObjectName(QStringLiteral("btn_chiudi"));
        chiudi->setFixedHeight(32);
        chiudi->setStyleSheet(foglio_pulsante(false, uguale("#718096"), uguale("#4A5568"), uguale("#FFFFFF"), 10));
        connect(chiudi, &QPushButton::clicked, this, &UploadDialog::_chiudi);
        m_layout->addWidget(chiudi);
        return;
    }
    aggiungi_progresso(true, 200);
    aggiungi_pulsanti(QStringLiteral("🛰 Carica %1 QSO su QO-100 DX Club").arg(qsos_qo100.size()), T("cm_annulla"), 12);
}

void QO100UploadDialog::_avvia_upload()
{
    if (qsos_qo100.isEmpty())
        return;
    Corsa corsa(this);
    Conteggi c;
    const bool finita = corsa_per_record(
        qsos_qo100, [](int i, int n, const Qso& q) { return QStringLiteral("%1/%2  %3").arg(i).arg(n).arg(call_di(q)); },
        [this](const Qso& q) {
            const auto [ok, msg] = uploader->upload_qso(q);
            const QString call = call_di(q);
            if (ok)
                return Riga{Tipo::Caricato, QStringLiteral("✓ %1 — %2").arg(call, msg), {}};
            return Riga{Tipo::Errore, QStringLiteral("✗ %1 — ERRORE: %2").arg(call, msg), {}};
        },
        pausa, c);
    if (!finita)
        return;
    lbl_progress->clear();
    prompts().info(this, QStringLiteral("Completato"),
                   QStringLiteral("Upload QO-100 DX Club completato.\n\nOK: %1\nErrori: %2").arg(c.ok).arg(c.err));
}

} // namespace ludrano
