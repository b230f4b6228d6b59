/*
 * Sends radio contacts to five services: Cloudlog, Club Log, LoTW through the TQSL program, eQSL
 * and the QO-100 DX Club. For the HTTP services, an upload method turns contacts or ADIF text into
 * a request, HttpClient sends it, and the reply is judged by its status and, for some calls, by
 * its text. The service text then goes through m_segreti, so that a message does not show the key
 * or password the request carried. LoTW differs: it writes a temporary file, runs a local process
 * under an event loop, can be cancelled from another thread, and throws Errore where the HTTP
 * uploaders return a failed result. Club Log's realtime upload reuses the ADIF record built by
 * CloudlogUploader, so a change to that record reaches both services.
 */
#include "net/uploaders.h"

#include "core/adif.h"
#include "core/cartelle_private.h"
#include "core/file_atomico.h"
#include "net/testo_ricevuto.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QXmlStreamReader>

#include <nlohmann/json.hpp>

#include <cmath>
#include <mutex>
#include <optional>

namespace ludrano::net {

// Lets a base address be joined to paths that begin with a slash without doubling it: "host/log//"
// becomes "host/log". A text of slashes alone becomes empty.
QString senza_slash_finali(QString s)
{
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

namespace {

// "%.6f" without trailing zeros and point; no text for what is not a finite number
// (toDouble takes "inf" and "nan", and refuses the decimal comma).
QString freq_decimale(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // An empty result stands for a value that is no number, so "14,074" gives no text, while
    // "14.074000" gives "14.074".
    if (!ok || !std::isfinite(d))
        return {};
    QString s = QString::number(d, 'f', 6);
    // Stripping stops at the decimal point, which keeps the zeros of whole numbers: "10.000000"
    // becomes "10." here and "10" after the next step, not "1".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

// A reply member as text; a list (Cloudlog's "messages") becomes its entries joined.
QString testo_json(const QJsonValue& v)
{
    // The services do not keep to one type for a message member, so each JSON type gets a readable
    // form, and callers can test the result for emptiness to choose their fallback.
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return QString::number(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList parti;
        // Entries are converted by the same function, so nested lists are flattened too. Entries
        // without text are dropped, which avoids stray separators: ["a", null, "b"] gives "a; b".
        for (const QJsonValue& e : v.toArray())
            if (const QString t = testo_json(e); !t.isEmpty())
                parti << t;
        return parti.join(QStringLiteral("; "));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and a missing member (Undefined) both end here as empty text.
    default:
        return {};
    }
}

// Gives a value for a well-formed JSON object alone. An empty text, a parse error or a top-level
// list gives nullopt, which the callers treat as a reply without a reason to quote. The text is
// already decoded, so it is encoded again as the UTF-8 the parser takes.
std::optional<QJsonObject> oggetto_json(const QString& testo)
{
    QJsonParseError errore;
    const QJsonDocument doc = QJsonDocument::fromJson(testo.toUtf8(), &errore);
    if (errore.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// A reply's text, in the charset it declares, trimmed.
QString testo_risposta(const RispostaHttp& r)
{
    return testo_ricevuto(r).trimmed();
}

// Builds for instance "HTTP Error 401: Unauthorized". The reason goes in with the last arg(), so a
// "%1" inside it is not taken for a placeholder; the other messages with service text keep the
// same order.
QString http_error(const RispostaHttp& r)
{
    return QStringLiteral("HTTP Error %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason));
}

// How much of a reply a client reads: the services answer an upload with a short text or page,
// and eQSL's import page has a line for each refused record of a large log.
constexpr qint64 kRispostaMassima = 1 << 20;
// 16 << 20 is 16,777,216 bytes, sixteen times the limit above.
constexpr qint64 kPaginaEqslMassima = 16 << 20;
// How much of a service's text a message shows.
constexpr qsizetype kTestoMassimo = 1000;

// Service texts are shown as they come, save for the secrets the request carried, and cut to
// a length a window can show.
QString citazione(const Segreti& segreti, const QString& testo)
{
    // At most kTestoMassimo characters of the text are asked for, with an ellipsis as the mark of
    // a cut. The reply readers work on the raw text and their message passes here afterwards, so
    // masking cannot disturb the words they look for.
    return segreti.cita(testo, kTestoMassimo, u"…");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cloudlog

const QStringList CloudlogUploader::_CAMPI_TESTO = {
    QStringLiteral("qth"),        QStringLiteral("cont"),       QStringLiteral("name"),
    QStringLiteral("notes"),      QStringLiteral("address"),    QStringLiteral("comment"),
    QStringLiteral("country"),    QStringLiteral("my_city"),    QStringLiteral("my_name"),
    QStringLiteral("my_country"), QStringLiteral("station_callsign"),
};

// m_segreti is built from the member api_key, already trimmed, not from the parameter. Members are
// initialised in the order the class declares them, not in the order of this list, so api_key must
// stay declared before m_segreti; the other uploaders depend on the same order for their secrets.
CloudlogUploader::CloudlogUploader(const QString& base_url_, const QString& api_key_,
                                   const QVariant& station_profile_id_)
    : base_url(senza_slash_finali(base_url_.trimmed())),
      api_key(api_key_.trimmed()),
      station_profile_id(station_profile_id_.toString().trimmed()),
      m_segreti{api_key},
      m_http(std::make_unique<HttpClient>())
{
}

// Makes a value fit for an ADIF record. Angle brackets go because ADIF marks its fields with them,
// and line breaks and tabs become blanks. Free-text fields also lose quotes and everything outside
// ASCII. For "name", the value José <DX> & "Co" becomes Jos DX and Co.
QString CloudlogUploader::_sanifica_val(const QString& k, QStringView val)
{
    QString v = val.trimmed().toString();
    v.remove(u'<').remove(u'>');
    v.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    // The field name is lowered before the lookup, so the entries of _CAMPI_TESTO must be written
    // in lower case to be found.
    if (_CAMPI_TESTO.contains(k.toLower())) {
        v.remove(u'\'').remove(u'"').remove(u'`');
        v.removeIf([](QChar c) { return c.unicode() > 0x7F; });
    }
    v.replace(u'&', QStringLiteral("and"));
    return v;
}

// Hands adif::record_variante_e a function that it applies to the field values: each is cleaned
// first, and "freq" is then also normalised as a number. A frequency that cannot be read as a
// number yields an empty value.
QString CloudlogUploader::_qso_to_adif_string(const Qso& qso)
{
    return adif::record_variante_e(qso, [](const QString& nome, QStringView valore) {
        const QString v = _sanifica_val(nome, valore);
        return nome == u"freq" ? freq_decimale(v) : v;
    });
}

// Checks the key without sending a contact: a GET whose path carries the key, answered by a short
// XML text that leggi_risposta_auth() judges.
Esito CloudlogUploader::test_connection()
{
    // The key is percent-encoded because it is a path segment: a "/" in it becomes %2F and does
    // not split the path.
    RichiestaHttp req;
    req.url = QUrl(base_url + QStringLiteral("/index.php/api/auth/")
                   + QString::fromLatin1(QUrl::toPercentEncoding(api_key)));
    req.timeout = timeout_test;
    req.corpo_massimo = kRispostaMassima;
    const RispostaHttp r = m_http->invia(req);
    // fallita() is tested before the reply is read; in that case the message comes from the
    // client's own error text. The other HTTP uploads follow the same order.
    if (r.fallita())
        return {false, citazione(m_segreti, r.errore)};
    const auto [ok, msg] = leggi_risposta_auth(r);
    return {ok, citazione(m_segreti, msg)};
}

// Success needs a status of "Valid" in any letter case and, if the reply states rights, a "w"
// among them. "rw" passes and "r" is refused with its own message, since uploads need to write.
Esito CloudlogUploader::leggi_risposta_auth(const RispostaHttp& r)
{
    const QString testo = testo_risposta(r);
    if (!r.successo()) {
        const auto obj = oggetto_json(testo);
        const QString reason = obj ? testo_json(obj->value(u"reason")) : QString();
        return {false, reason.isEmpty() ? http_error(r) : reason};
    }
    // <auth><status>Valid</status><rights>rw</rights></auth>, or <auth><message>…</message></auth>.
    QString status, rights, message;
    // Tells a reply without <rights> from one whose <rights> is empty: the first is accepted, the
    // second counts as read-only.
    bool con_rights = false;
    QXmlStreamReader xml(testo);
    // atEnd() is also true after a parse error, so an HTML page or a cut reply ends the loop with
    // whatever was read until then, and falls through to the messages below.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"status")
            status = xml.readElementText().trimmed();
        else if (xml.name() == u"rights") {
            con_rights = true;
            rights = xml.readElementText().trimmed();
        } else if (xml.name() == u"message")
            message = xml.readElementText().trimmed();
    }
    if (status.compare(u"valid", Qt::CaseInsensitive) == 0) {
        if (con_rights && !rights.contains(u'w', Qt::CaseInsensitive))
            return {false, QStringLiteral("API key di sola lettura: per caricare i QSO serve una chiave "
                                          "con permesso di scrittura")};
        return {true, QStringLiteral("OK")};
    }
    if (!message.isEmpty())
        return {false, message};
    return {false, QStringLiteral("Risposta non riconosciuta dal server Cloudlog")};
}

// Sends one contact as a JSON object with the ADIF record in "string". The result has two flags,
// success and duplicate, followed by the message.
EsitoUpload CloudlogUploader::upload_qso(const Qso& qso)
{
    const nlohmann::ordered_json corpo = {
        {"key", api_key.toStdString()},
        {"station_profile_id", station_profile_id.toStdString()},
        {"type", "adif"},
        {"string", _qso_to_adif_string(qso).toStdString()},
    };
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(_endpoint());
    req.intestazioni = {{"Content-Type", "application/json"}};
    // The "replace" handler puts U+FFFD in place of invalid UTF-8; the default handler would throw
    // from dump(). The output is compact and leaves non-ASCII characters unescaped.
    req.corpo = QByteArray::fromStdString(corpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    req.timeout = timeout_upload;
    req.corpo_massimo = kRispostaMassima;

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, false, citazione(m_segreti, r.errore)};
    EsitoUpload e = leggi_risposta_qso(r);
    e.msg = citazione(m_segreti, e.msg);
    return e;
}

// A successful HTTP status is not enough: the body must be validly encoded JSON with the status
// "created". Whatever else arrives is a failure, with the best reason the reply offers.
EsitoUpload CloudlogUploader::leggi_risposta_qso(const RispostaHttp& r)
{
    bool fedele = false;
    const QString testo = testo_ricevuto(r, &fedele);
    if (r.successo()) {
        // Checked before the parse, because wrongly decoded bytes have already become U+FFFD,
        // which is valid inside a JSON string and would go unnoticed.
        if (!fedele)
            return {false, false, QStringLiteral("Risposta di Cloudlog non leggibile: testo non UTF-8")};
        const auto obj = oggetto_json(testo);
        if (!obj)
            return {false, false, QStringLiteral("Risposta di Cloudlog non leggibile: JSON atteso")};
        if (obj->value(u"status") == QJsonValue(QStringLiteral("created"))) {
            const QJsonValue n = obj->value(u"imported_count");
            if (n.isDouble() && n.toDouble() == 0)
                return {true, true, QStringLiteral("duplicato")};
            return {true, false, QStringLiteral("ok")};
        }
        // "messages" is preferred to "reason", and a fixed text covers a reply that has neither,
        // so a failure has a message to show.
        QString msg = testo_json(obj->value(u"messages"));
        if (msg.isEmpty())
            msg = testo_json(obj->value(u"reason"));
        return {false, false, msg.isEmpty() ? QStringLiteral("errore sconosciuto") : msg};
    }
    // Handled before the body is looked at, so a reason inside a 500 reply is not shown.
    if (r.status == 500)
        return {false, false, QStringLiteral("HTTP 500 — Parser ADIF Cloudlog in errore (carattere speciale nel QSO?)")};
    const auto obj = oggetto_json(testo);
    if (!obj)
        return {false, false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason))};
    const QString reason = testo_json(obj->value(u"reason"));
    return {false, false, reason.isEmpty() ? http_error(r) : reason};
}

// ---------------------------------------------------------------------------------------------
// Club Log

ClublogUploader::ClublogUploader(const QString& email_, const QString& password_, const QString& callsign_,
                                 const QString& api_key_, const QString& base_url)
    : email(email_.trimmed()),
      password(password_.trimmed()),
      callsign(callsign_.trimmed().toUpper()),
      api_key(api_key_.trimmed()),
      REALTIME_URL(senza_slash_finali(base_url) + QStringLiteral("/realtime.php")),
      PUTLOGS_URL(senza_slash_finali(base_url) + QStringLiteral("/putlogs.php")),
      m_segreti{password, api_key},
      m_http(std::make_unique<HttpClient>())
{
}

// Sends one contact as form fields, with the same ADIF record that Cloudlog gets. The service
// answers in plain text, read by leggi_risposta_realtime().
EsitoUpload ClublogUploader::upload_qso_realtime(const Qso& qso)
{
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(REALTIME_URL);
    req.intestazioni = {{"Content-Type", "application/x-www-form-urlencoded"}};
    req.corpo = corpo_form({
        {QStringLiteral("email"), email},
        {QStringLiteral("password"), password},
        {QStringLiteral("callsign"), callsign},
        {QStringLiteral("adif"), CloudlogUploader::_qso_to_adif_string(qso)},
        {QStringLiteral("api"), api_key},
    });
    req.timeout = timeout_realtime;
    req.corpo_massimo = kRispostaMassima;

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, false, citazione(m_segreti, r.errore)};
    EsitoUpload e = leggi_risposta_realtime(r);
    e.msg = citazione(m_segreti, e.msg);
    return e;
}

// The reply is recognised by the phrases it contains, whatever their case and whatever surrounds
// them. The text shown keeps its own case, since only the copy used for the comparison is raised.
EsitoUpload ClublogUploader::leggi_risposta_realtime(const RispostaHttp& r)
{
    const QString testo = testo_risposta(r);
    if (!r.successo())
        return {false, false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(testo)};
    const QString maiuscolo = testo.toUpper();
    // Tested first, so a reply that contains both a duplicate and an OK phrase counts as a
    // duplicate. A duplicate is still a success, because the contact is already in the log.
    if (maiuscolo.contains(u"QSO DUPLICATE"))
        return {true, true, testo};
    if (maiuscolo.contains(u"QSO OK") || maiuscolo.contains(u"QSO MODIFIED"))
        return {true, false, testo};
    return {false, false, testo.isEmpty() ? QStringLiteral("Risposta non riconosciuta") : testo};
}

// Sends a whole log as one file part after the account fields. The boundary in the header and the
// one given to corpo_multipart() must be the same, or the server cannot split the body into its
// parts.
Esito ClublogUploader::upload_bulk_adif(const QString& adif_text, const QString& filename)
{
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(PUTLOGS_URL);
    req.intestazioni = {{"Content-Type", QByteArray("multipart/form-data; boundary=") + BOUNDARY}};
    req.corpo = corpo_multipart(BOUNDARY,
                                {
                                    {QStringLiteral("email"), email},
                                    {QStringLiteral("password"), password},
                                    {QStringLiteral("callsign"), callsign},
                                    {QStringLiteral("api"), api_key},
                                },
                                {{QStringLiteral("file"), filename, "application/octet-stream", adif_text.toUtf8()}});
    req.timeout = timeout_bulk;
    req.corpo_massimo = kRispostaMassima;

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, citazione(m_segreti, r.errore)};
    const auto [ok, msg] = leggi_risposta_bulk(r);
    return {ok, citazione(m_segreti, msg)};
}

// The HTTP status alone decides here; the text of an accepted upload is passed on for the user to
// read and is not searched for errors.
Esito ClublogUploader::leggi_risposta_bulk(const RispostaHttp& r)
{
    const QString testo = testo_risposta(r);
    if (!r.successo())
        return {false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(testo)};
    return {true, testo.isEmpty() ? QStringLiteral("Upload completato (nessun messaggio dal server).") : testo};
}

// One object for the whole program, created on the first call. It is returned by non-const
// reference, so a change made by one caller is seen by the others; access to it is not locked
// here.
IndirizziServizi& indirizzi_servizi()
{
    static IndirizziServizi indirizzi;
    return indirizzi;
}

// Flattens a page to a single line. Tags become a blank rather than nothing, so that
// "added<br>Error" does not fuse into one word; the runs of blanks this leaves are then reduced to
// one.
QString testo_pagina(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spazi(QStringLiteral("\\s+"));
    QString t = html;
    t.replace(tag, QStringLiteral(" "));
    t.replace(spazi, QStringLiteral(" "));
    return t.trimmed();
}

// Like testo_pagina(), but keeps the line structure that frasi() needs to find where a sentence
// ends.
QString righe_pagina(const QString& html)
{
    static const QRegularExpression a_capo(
        QStringLiteral("<\\s*/?\\s*(?:br|p|div|li|dt|dd|tr|td|th|caption|h[1-6]|hr|table|thead|tbody|tfoot|ul|ol|dl|"
                       "pre|blockquote|center|form|fieldset|title|head|body|html)\\b[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression spazi(QStringLiteral("[^\\S\\n]+"));
    QString t = html;
    // Must come before the general tag step, which would turn the block tags into blanks as well:
    // "<p>Error: x</p><p>Ok" has to keep a line break between "x" and "Ok".
    t.replace(a_capo, QStringLiteral("\n"));
    t.replace(tag, QStringLiteral(" "));
    // The pattern takes whitespace except the line feed, so lines stay apart while blanks, tabs
    // and carriage returns shrink to one blank.
    t.replace(spazi, QStringLiteral(" "));
    return t;
}

// Collects the sentences that start with `inizio`, which is a regular expression and not plain
// text. Each runs to the first full stop, included, or to the end of its line. With "Error", the
// line "Caution: one. Error: two" gives "Error: two". No match gives an empty list.
QStringList frasi(const QString& righe, const QString& inizio)
{
    // The group around %1 keeps an alternation in `inizio` from spilling over the rest of the
    // pattern. It is compiled at each call because `inizio` varies.
    const QRegularExpression re(QStringLiteral("(?:%1)[^.\\n]*\\.?").arg(inizio),
                                QRegularExpression::CaseInsensitiveOption);
    QStringList l;
    auto it = re.globalMatch(righe);
    while (it.hasNext())
        l << it.next().captured(0).trimmed();
    return l;
}

// ---------------------------------------------------------------------------------------------
// LoTW through TQSL

const std::map<int, QString> LotwUploader::_TQSL_EXIT_CODES_IT = {
    {0, QStringLiteral("Successo: tutti i QSO sono stati firmati e caricati.")},
    {1, QStringLiteral("Operazione annullata dall'utente.")},
    {2, QStringLiteral("Il log è stato rifiutato dal server LoTW.")},
    {3, QStringLiteral("Risposta inattesa dal server LoTW.")},
    {4, QStringLiteral("Si è verificato un errore in tqsl.")},
    {5, QStringLiteral("Errore in tqsllib (nome file o formato non valido).")},
    {6, QStringLiteral("Impossibile aprire il file di input.")},
    {7, QStringLiteral("Impossibile aprire il file di output.")},
    {8, QStringLiteral("Nessun QSO processato: erano tutti duplicati o fuori intervallo date.")},
    {9, QStringLiteral("Alcuni QSO sono stati processati, altri ignorati perché duplicati o fuori intervallo date.")},
    {10, QStringLiteral("Errore di sintassi nel comando.")},
    {11, QStringLiteral("Connessione di rete a LoTW fallita.")},
    {12, QStringLiteral("Errore sconosciuto.")},
    {13, QStringLiteral("Il database dei duplicati di TQSL è bloccato (un'altra istanza di tqsl è in esecuzione?).")},
};

// Accepts a path pasted with quotes around it, which QFileInfo and QProcess would take as part of
// the name. Blanks are trimmed first, so that quotes followed by a blank are still found at the
// ends.
QString LotwUploader::percorso_tqsl(const QString& testo)
{
    QString s = testo.trimmed();
    while (s.startsWith(u'"'))
        s.remove(0, 1);
    while (s.endsWith(u'"'))
        s.chop(1);
    return s;
}

// The state shared by upload() and annulla(), which may run on different threads; both members are
// read and written under the mutex. Nothing here sets `annullato` back, so after a cancel later
// uploads of the same object are refused as well.
struct LotwUploader::Controllo {
    std::mutex mutex;
    QProcess* tqsl = nullptr;  // the running TQSL, on the thread of upload()
    bool annullato = false;
};

LotwUploader::LotwUploader(const QString& tqsl_path_, const QString& station_location_, const QString& password_)
    : tqsl_path(percorso_tqsl(tqsl_path_)), station_location(station_location_.trimmed()), password(password_),
      m_segreti{password}, m_controllo(std::make_unique<Controllo>())
{
}

LotwUploader::~LotwUploader() = default;

// Tells that the path names an existing file, not that it can be run. upload() does not call it: a
// wrong path shows up there as a process that failed to start.
bool LotwUploader::is_valido() const
{
    return !tqsl_path.isEmpty() && QFileInfo(tqsl_path).isFile();
}

// A code outside the table still gets a message with its number, so 99 gives "Codice di uscita
// sconosciuto: 99".
QString LotwUploader::messaggio_exit(int exit_code)
{
    const auto it = _TQSL_EXIT_CODES_IT.find(exit_code);
    return it != _TQSL_EXIT_CODES_IT.end() ? it->second
                                           : QStringLiteral("Codice di uscita sconosciuto: %1").arg(exit_code);
}

// Blocks its thread until TQSL ends, fails to start, is cancelled or runs out of time. Trouble in
// running it is thrown as Errore. An exit code is returned with its text and TQSL's error output
// even when it means a refusal, so the caller has to look at the code.
LotwUploader::Esito LotwUploader::upload(const QsoList& qsos)
{
    // Created with owner-only permissions and removed by its destructor, whatever happens below;
    // in a private folder, so that a start after a killed upload removes it too.
    const CartellaPrivata cartella(QStringLiteral("lotw"));
    if (!cartella.isValid())
        throw Errore(QStringLiteral("Impossibile creare il file temporaneo per tqsl: %1").arg(cartella.errorString()),
                     false);
    // Declared after the folder, so it is destroyed and removed before the folder goes. Both
    // outlive the process object declared further down, which needs the file.
    QTemporaryFile file(cartella.filePath(QStringLiteral("adif_vek_lotw_XXXXXX.adi")));
    file.setAutoRemove(true);
    if (!file.open())
        throw Errore(QStringLiteral("Impossibile creare il file temporaneo per tqsl: %1")
                         .arg(motivo_scrittura(file, file.fileTemplate())),
                     false);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray testo = adif::testo_upload(qsos).toUtf8();
    // write() can leave bytes in a buffer, so flush() is tested too: a full disk may show up only
    // there, and TQSL would otherwise sign a truncated log.
    if (file.write(testo) != testo.size() || !file.flush())
        throw Errore(QStringLiteral("Impossibile scrivere il file temporaneo per tqsl: %1")
                         .arg(motivo_scrittura(file, file.fileName())),
                     false);
    // Closed before TQSL opens it by name. The file stays on disk until `file` is destroyed.
    file.close();

    // The arguments go as a list, without a shell, so a station location with blanks needs no
    // quotes. Each value must directly follow its option, and the log file comes last.
    QStringList argomenti = {QStringLiteral("-d"), QStringLiteral("-u"), QStringLiteral("-a"),
                             QStringLiteral("compliant"), QStringLiteral("-x"), QStringLiteral("-l"), station_location};
    if (!password.isEmpty())
        argomenti << QStringLiteral("-p") << password;
    argomenti << QFileInfo(file.fileName()).absoluteFilePath();

    // TQSL runs under a local event loop of this thread, which also takes a cancel from another
    // thread: annulla() posts the kill to the process, handled here.
    QProcess tqsl;
    tqsl.setProgram(tqsl_path);
    tqsl.setArguments(argomenti);
    // If TQSL tries to read input, it gets the end of file at once instead of waiting for an
    // answer that nobody can give.
    tqsl.setStandardInputFile(QProcess::nullDevice());
    QEventLoop attesa;
    bool finito = false, non_partito = false, scaduto = false;
    // `attesa` is the context of this connection and the next. It is declared after `tqsl`, so it
    // is destroyed first and takes the connections with it: the functions cannot run once the
    // local flags are gone.
    QObject::connect(&tqsl, &QProcess::finished, &attesa, [&] {
        finito = true;
        attesa.quit();
    });
    QObject::connect(&tqsl, &QProcess::errorOccurred, &attesa, [&](QProcess::ProcessError e) {
        // Qt sends no finished() for a process that failed to start, so the loop must be left
        // here. A crash is followed by finished(), which the other connection handles.
        if (e != QProcess::FailedToStart)
            return;
        non_partito = finito = true;
        attesa.quit();
    });
    QTimer limite;
    limite.setSingleShot(true);
    // The timer does not leave the loop itself: it kills the process, and the finished() that
    // follows does. `scaduto` keeps the cause for the checks after the loop.
    QObject::connect(&limite, &QTimer::timeout, &tqsl, [&] {
        scaduto = true;
        tqsl.kill();
    });
    {
        std::lock_guard lock(m_controllo->mutex);
        // The test and the publication of the pointer share one lock, so no cancel falls between
        // them: one that came earlier is seen here, and one that comes later finds the process to
        // kill.
        if (m_controllo->annullato)
            throw Errore(QStringLiteral("Invio annullato."), false, true);
        m_controllo->tqsl = &tqsl;
    }
    tqsl.start();
    limite.start(timeout);
    // start() can report a failure before it returns. A quit() before exec() has no effect, so
    // entering the loop then would wait for an event that has already passed.
    if (!finito)
        attesa.exec();
    limite.stop();
    bool annullato = false;
    {
        // The pointer is withdrawn under the lock before `tqsl` is destroyed, so annulla() cannot
        // reach a dead object. The flag is copied in the same lock.
        std::lock_guard lock(m_controllo->mutex);
        m_controllo->tqsl = nullptr;
        annullato = m_controllo->annullato;
    }
    // The order of the checks matters. A killed process also ends abnormally, so cancel and
    // timeout must be tested before exitStatus(), or they would be reported as a crash of TQSL.
    if (non_partito)
        throw Errore(QStringLiteral("Impossibile avviare tqsl (%1)").arg(QFileInfo(tqsl_path).fileName()), false);
    if (annullato)
        throw Errore(QStringLiteral("Invio annullato."), false, true);
    if (scaduto)
        throw Errore(QStringLiteral("Timeout: tqsl non ha risposto entro %1 s.").arg(timeout.count() / 1000), true);
    // TQSL had the password on its command line, and may repeat it.
    const QString errori = m_segreti.cita(testo_ricevuto(tqsl.readAllStandardError()));
    // exitCode() has a meaning only after a normal exit, so this comes before it is read.
    if (tqsl.exitStatus() != QProcess::NormalExit)
        throw Errore(QStringLiteral("tqsl è terminato in modo anomalo."), false);
    const int code = tqsl.exitCode();
    return {code, messaggio_exit(code), errori};
}

// Can be called from another thread, before or during upload(). The flag is set even when no
// process is running, so that an upload about to start stops before it launches TQSL.
void LotwUploader::annulla()
{
    std::lock_guard lock(m_controllo->mutex);
    m_controllo->annullato = true;
    // QProcess must be used on its own thread, so the kill is queued to it and runs inside the
    // loop of upload(). The lock is held while it is queued, which keeps the process object alive;
    // if the object is destroyed first, Qt drops the queued call.
    if (QProcess* p = m_controllo->tqsl)
        QMetaObject::invokeMethod(p, [p] { p->kill(); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// eQSL

EqslUploader::EqslUploader(const QString& username_, const QString& password_, const QString& qth_nickname_,
                           const QString& base_url)
    : username(username_.trimmed()),
      qth_nickname(qth_nickname_.trimmed()),
      URL(senza_slash_finali(base_url) + QStringLiteral("/qslcard/ImportADIF.cfm")),
      password(password_.trimmed()),
      m_segreti{password},
      m_http(std::make_unique<HttpClient>())
{
}

// Reads the page in two forms: as one line for the counts, which may be split by tags or line
// breaks, and as lines for the sentences. "Result: 3 out of 5 records added" sets aggiunti to 3
// and totale to 5, and is a success if no Error sentence is present.
EsitoEqsl EqslUploader::leggi_pagina(const QString& pagina)
{
    const QString testo = testo_pagina(pagina);
    EsitoEqsl out;
    static const QRegularExpression conteggi(
        QStringLiteral("Result:\\s*(\\d+)\\s*out of\\s*(\\d+)\\s*records?\\s*added"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = conteggi.match(testo); m.hasMatch()) {
        bool ok1 = false, ok2 = false;
        const int a = m.captured(1).toInt(&ok1), t = m.captured(2).toInt(&ok2);
        // Both counts are set together or not at all, so testing `aggiunti` is enough before
        // reading `totale`. A number too large for int leaves both unset, and the page is then
        // judged by its sentences.
        if (ok1 && ok2) {
            out.aggiunti = a;
            out.totale = t;
        }
    }
    // A sentence without a stop (a reply of one line, a page of lines) runs to its line's end.
    const QString linee = righe_pagina(pagina);
    // Each kind weighs differently in the result. An Error refuses the page, a Bad field refuses
    // it only when there are no counts, and a Caution does not change the outcome.
    const QStringList errori = frasi(linee, QStringLiteral("Error"));
    const QStringList campi = frasi(linee, QStringLiteral("Bad [A-Za-z/_]+:?"));
    const QStringList avvisi = frasi(linee, QStringLiteral("Caution:"));
    // The counts decide, but a page that says Error is never a success: not even one that
    // added some of the records, or none of none.
    if (out.aggiunti)
        out.ok = errori.isEmpty() && (*out.aggiunti > 0 || *out.totale == 0);
    else
        out.ok = errori.isEmpty() && campi.isEmpty();
    QStringList righe;
    // The message lists the counts, the cautions, the errors and the bad fields, one per line. If
    // none was found, it falls back to the first 400 characters of the page text.
    if (out.aggiunti)
        righe << QStringLiteral("Result: %1 out of %2 records added").arg(*out.aggiunti).arg(*out.totale);
    for (const QString& a : avvisi)
        righe << a + QStringLiteral("  (non bloccante)");
    righe << errori << campi;
    out.msg = righe.isEmpty() ? testo.left(400) : righe.join(u'\n');
    return out;
}

// Sends the log as a file part of a multipart form. A failed result leaves the two counts unset,
// which tells "not known" from a count of zero.
EsitoEqsl EqslUploader::upload_adif(const QString& adif_text)
{
    QList<std::pair<QString, QString>> campi = {{QStringLiteral("EQSL_USER"), username},
                                                {QStringLiteral("EQSL_PSWD"), password}};
    // The field is left out, not sent empty, when no nickname is set.
    if (!qth_nickname.isEmpty())
        campi.append({QStringLiteral("QTHNickname"), qth_nickname});
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(URL);
    req.intestazioni = {{"Content-Type", QByteArray("multipart/form-data; boundary=") + BOUNDARY}};
    req.corpo = corpo_multipart(
        BOUNDARY, campi,
        {{QStringLiteral("Filename"), QString::fromLatin1(NOME_FILE), "application/octet-stream", adif_text.toUtf8()}});
    req.timeout = timeout_upload;
    req.corpo_massimo = kPaginaEqslMassima;

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, citazione(m_segreti, r.errore), {}, {}};
    // Judged whole before the page loses its tags and its runs of blanks, and before its
    // sentences are cut at their stops or line ends.
    const Citazione pagina = m_segreti.giudica(testo_risposta(r));
    if (!r.successo())
        return {false,
                pagina.mostra([&r](const QString& t) { return QStringLiteral("HTTP %1: %2").arg(r.status).arg(t); },
                              kTestoMassimo, u"…"),
                {}, {}};
    // The page is read in its masked form, and mostra() then receives a function that ignores its
    // argument and returns the message already composed from that form, to be cut to length.
    EsitoEqsl e = leggi_pagina(pagina.mascherata());
    e.msg = pagina.mostra([&e](const QString&) { return e.msg; }, kTestoMassimo, u"…");
    return e;
}

// Sends listener reports to the same address as upload_adif(), but as URL-encoded form fields with
// other names. Success means a good HTTP status and no sentence starting with Error; record counts
// are not read.
Esito EqslUploader::upload_swl_log(const QString& adif_text)
{
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(URL);
    req.intestazioni = {{"Content-Type", "application/x-www-form-urlencoded"}, {"User-Agent", "ADIF-VEK/2.4"}};
    req.corpo = corpo_form({{QStringLiteral("Callsign"), username},
                            {QStringLiteral("Password"), password},
                            {QStringLiteral("ADIFData"), adif_text},
                            {QStringLiteral("Compete"), QStringLiteral("Y")}});
    req.timeout = timeout_swl;
    req.corpo_massimo = kPaginaEqslMassima;
    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, citazione(m_segreti, r.errore)};
    // An HTTP failure shows the reason phrase of the status line here, not the page as
    // upload_adif() does.
    if (!r.successo())
        return {false, citazione(m_segreti, QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason)))};
    // The import page of the contacts' upload: one that says Error delivered nothing.
    const Citazione pagina = m_segreti.giudica(testo_risposta(r));
    if (const QStringList errori = frasi(righe_pagina(pagina.mascherata()), QStringLiteral("Error")); !errori.isEmpty())
        return {false, pagina.mostra([&errori](const QString&) { return errori.join(u'\n'); }, kTestoMassimo, u"…")};
    return {true, pagina.mostra(testo_pagina, kTestoMassimo, u"…")};
}

// ---------------------------------------------------------------------------------------------
// QO-100 DX Club

QO100Uploader::QO100Uploader(const QString& api_key_, const QString& station_callsign_, const QString& my_gridsquare_,
                             const QString& base_url)
    : station_callsign(station_callsign_.trimmed().toUpper()),
      my_gridsquare(my_gridsquare_.trimmed().toUpper()),
      URL(senza_slash_finali(base_url) + QStringLiteral("/api/qso")),
      api_key(api_key_.trimmed()),
      m_segreti{api_key},
      m_http(std::make_unique<HttpClient>())
{
}

// Either sign is enough: a satellite name that contains QO-100 or QO100 in any case, or a
// propagation mode of SAT. A contact with no satellite name therefore passes on its mode alone.
// The order of the log is kept.
QsoList QO100Uploader::_filtra_qo100(const QsoList& qsos)
{
    // The field names are resolved to ids once, at the first call, and not for each contact of the
    // log.
    static const FieldId sat = field_id(u"sat_name"), prop = field_id(u"prop_mode");
    QsoList out;
    for (const QsoPtr& q : qsos) {
        const QString nome = q->get(sat).toUpper();
        if (nome.contains(u"QO-100") || nome.contains(u"QO100") || q->get(prop).toUpper() == u"SAT")
            out << q;
    }
    return out;
}

// Builds the JSON object for one contact. The station's callsign and locator come from the
// uploader's settings, not from the contact, and PROP_MODE is fixed to SAT.
QByteArray QO100Uploader::oggetto_qso(const Qso& q) const
{
    auto v = [&q](const char* nome) { return q.get(QString::fromLatin1(nome)).trimmed(); };
    QString sat = v("sat_name").toUpper();
    // A contact that _filtra_qo100() let through on its propagation mode may have no satellite
    // name, so one is supplied.
    if (sat.isEmpty())
        sat = QStringLiteral("QO-100");
    nlohmann::ordered_json o = {
        {"QSO_DATE", v("qso_date").toStdString()},
        {"TIME_ON", v("time_on").toStdString()},
        {"STATION_CALLSIGN", station_callsign.toStdString()},
        {"CALL", v("call").toUpper().toStdString()},
        {"MODE", v("mode").toUpper().toStdString()},
        {"BAND", v("band").toLower().toStdString()},
        {"SAT_NAME", sat.toStdString()},
        {"PROP_MODE", "SAT"},
    };
    // Optional fields are added only when they have a value, so that the object carries no empty
    // members for them.
    if (!q.get(u"submode").isEmpty())
        o["SUBMODE"] = v("submode").toUpper().toStdString();
    if (const QString grid = v("gridsquare").toUpper(); !grid.isEmpty()) {
        o["VUCC_GRIDS"] = grid.toStdString();
        o["GRIDSQUARE"] = grid.toStdString();
    }
    if (!my_gridsquare.isEmpty()) {
        o["MY_GRIDSQUARE"] = my_gridsquare.toStdString();
        o["MY_VUCC_GRIDS"] = my_gridsquare.toStdString();
    }
    // The same lower-case name serves for the lookup and, raised, for the JSON key: "rst_sent" is
    // sent as "RST_SENT".
    for (const char* k : {"rst_sent", "rst_rcvd", "comment"})
        if (!q.get(QString::fromLatin1(k)).isEmpty())
            o[QString::fromLatin1(k).toUpper().toStdString()] = v(k).toStdString();
    return QByteArray::fromStdString(o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Sends one contact with the key in a header. Success depends on the HTTP status alone; the reply
// text, masked and cut, is just shown.
Esito QO100Uploader::upload_qso(const Qso& qso)
{
    RichiestaHttp req;
    req.metodo = "POST";
    req.url = QUrl(URL);
    req.intestazioni = {{"Content-Type", "application/json"},
                        {"X-API-Key", api_key.toUtf8()},
                        {"User-Agent", "ADIF-VEK/2.3"}};
    req.corpo = oggetto_qso(qso);
    req.timeout = timeout_upload;
    req.corpo_massimo = kRispostaMassima;
    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, citazione(m_segreti, r.errore)};
    const QString testo = citazione(m_segreti, testo_risposta(r));
    if (!r.successo())
        return {false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(testo)};
    // An accepted upload with an empty body still gets a message, such as "HTTP 201 OK".
    return {true, testo.isEmpty() ? QStringLiteral("HTTP %1 OK").arg(r.status) : testo};
}

} // namespace ludrano::net
