#include "net/uploaders.h"

#include "core/adif.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>

namespace ludrano::net {

namespace {

QString senza_slash_finali(QString s)
{
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

// "%.6f" without trailing zeros and point; no text for what is not a finite number
// (toDouble takes "inf" and "nan", and refuses the decimal comma).
QString freq_decimale(const QString& v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return {};
    QString s = QString::number(d, 'f', 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

// A reply member as text; a list (Cloudlog's "messages") becomes its entries joined.
QString testo_json(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double:
        return QString::number(v.toDouble());
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array: {
        QStringList parti;
        for (const QJsonValue& e : v.toArray())
            if (const QString t = testo_json(e); !t.isEmpty())
                parti << t;
        return parti.join(QStringLiteral("; "));
    }
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

std::optional<QJsonObject> oggetto_json(const QByteArray& utf8)
{
    QJsonParseError errore;
    const QJsonDocument doc = QJsonDocument::fromJson(utf8, &errore);
    if (errore.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

bool utf8_valido(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString testo = dec.decode(bytes);  // decoding happens on conversion
    return !dec.hasError();
}

// A reply's text, decoded with replacement and trimmed.
QString testo_risposta(const RispostaHttp& r)
{
    return QString::fromUtf8(r.corpo).trimmed();
}

QString http_error(const RispostaHttp& r)
{
    return QStringLiteral("HTTP Error %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason));
}

// Service texts are shown as they come, save for a secret the server may echo back.
QString maschera(QString testo, std::initializer_list<const QString*> segreti)
{
    for (const QString* s : segreti)
        if (!s->isEmpty())
            testo.replace(*s, QStringLiteral("***"));
    return testo;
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

CloudlogUploader::CloudlogUploader(const QString& base_url_, const QString& api_key_,
                                   const QVariant& station_profile_id_)
    : base_url(senza_slash_finali(base_url_.trimmed())),
      api_key(api_key_.trimmed()),
      station_profile_id(station_profile_id_.toString().trimmed()),
      m_http(std::make_unique<HttpClient>())
{
}

QString CloudlogUploader::_sanifica_val(const QString& k, QStringView val)
{
    QString v = val.trimmed().toString();
    v.remove(u'<').remove(u'>');
    v.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    if (_CAMPI_TESTO.contains(k.toLower())) {
        v.remove(u'\'').remove(u'"').remove(u'`');
        v.removeIf([](QChar c) { return c.unicode() > 0x7F; });
    }
    v.replace(u'&', QStringLiteral("and"));
    return v;
}

QString CloudlogUploader::_qso_to_adif_string(const Qso& qso)
{
    return adif::record_variante_e(qso, [](const QString& nome, QStringView valore) {
        const QString v = _sanifica_val(nome, valore);
        return nome == u"freq" ? freq_decimale(v) : v;
    });
}

QString CloudlogUploader::senza_segreti(QString testo) const
{
    return maschera(std::move(testo), {&api_key});
}

Esito CloudlogUploader::test_connection()
{
    RichiestaHttp req;
    req.url = QUrl(base_url + QStringLiteral("/index.php/api/auth/")
                   + QString::fromLatin1(QUrl::toPercentEncoding(api_key)));
    req.timeout = timeout_test;
    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, r.errore};
    if (!r.successo()) {
        const auto obj = oggetto_json(testo_risposta(r).toUtf8());
        const QString reason = obj ? testo_json(obj->value(u"reason")) : QString();
        return {false, senza_segreti(reason.isEmpty() ? http_error(r) : reason)};
    }
    // <auth><status>Valid</status><rights>rw</rights></auth>, or <auth><message>…</message></auth>.
    QString status, rights, message;
    bool con_rights = false;
    QXmlStreamReader xml(r.corpo);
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
        return {false, senza_segreti(message)};
    return {false, QStringLiteral("Risposta non riconosciuta dal server Cloudlog")};
}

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
    req.corpo = QByteArray::fromStdString(corpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    req.timeout = timeout_upload;

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, false, r.errore};
    if (r.successo()) {
        if (!utf8_valido(r.corpo))
            return {false, false, QStringLiteral("Risposta di Cloudlog non leggibile: testo non UTF-8")};
        const auto obj = oggetto_json(r.corpo);
        if (!obj)
            return {false, false, QStringLiteral("Risposta di Cloudlog non leggibile: JSON atteso")};
        if (obj->value(u"status") == QJsonValue(QStringLiteral("created"))) {
            const QJsonValue n = obj->value(u"imported_count");
            if (n.isDouble() && n.toDouble() == 0)
                return {true, true, QStringLiteral("duplicato")};
            return {true, false, QStringLiteral("ok")};
        }
        QString msg = testo_json(obj->value(u"messages"));
        if (msg.isEmpty())
            msg = testo_json(obj->value(u"reason"));
        return {false, false, msg.isEmpty() ? QStringLiteral("errore sconosciuto") : senza_segreti(msg)};
    }
    if (r.status == 500)
        return {false, false, QStringLiteral("HTTP 500 — Parser ADIF Cloudlog in errore (carattere speciale nel QSO?)")};
    const auto obj = oggetto_json(testo_risposta(r).toUtf8());
    if (!obj)
        return {false, false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason))};
    const QString reason = testo_json(obj->value(u"reason"));
    return {false, false, reason.isEmpty() ? http_error(r) : senza_segreti(reason)};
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
      m_http(std::make_unique<HttpClient>())
{
}

QString ClublogUploader::senza_segreti(QString testo) const
{
    return maschera(std::move(testo), {&password, &api_key});
}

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

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, false, r.errore};
    const QString risposta = testo_risposta(r);
    const QString testo = senza_segreti(risposta);
    if (!r.successo())
        return {false, false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(testo)};
    const QString maiuscolo = risposta.toUpper();
    if (maiuscolo.contains(u"QSO DUPLICATE"))
        return {true, true, testo};
    if (maiuscolo.contains(u"QSO OK") || maiuscolo.contains(u"QSO MODIFIED"))
        return {true, false, testo};
    return {false, false, testo.isEmpty() ? QStringLiteral("Risposta non riconosciuta") : testo};
}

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

    const RispostaHttp r = m_http->invia(req);
    if (r.fallita())
        return {false, r.errore};
    const QString testo = senza_segreti(testo_risposta(r));
    if (!r.successo())
        return {false, QStringLiteral("HTTP %1: %2").arg(r.status).arg(testo)};
    return {true, testo.isEmpty() ? QStringLiteral("Upload completato (nessun messaggio dal server).") : testo};
}

} // namespace ludrano::net
