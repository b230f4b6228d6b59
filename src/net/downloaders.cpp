#include "net/downloaders.h"

#include "net/testo_ricevuto.h"

#include <QRegularExpression>

namespace ludrano::net {

namespace {

// A GET with the ADIF clients' User-Agent and a bound on the reply; the body in the charset it
// declares (a `log` as a log file is read when that is UTF-8 or none), or the failure.
bool scarica(HttpClient& http, const QUrl& url, std::chrono::milliseconds timeout, qint64 massimo, QString& testo,
             QString& errore, bool& annullato, bool log)
{
    RichiestaHttp req;
    req.url = url;
    req.intestazioni = {{"User-Agent", "ADIF-VEK/2.3"}};
    req.timeout = timeout;
    req.corpo_massimo = massimo;
    const RispostaHttp r = http.invia(req);
    if (r.fallita()) {
        errore = r.errore;
        annullato = r.annullata;
        return false;
    }
    if (!r.successo()) {
        errore = QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.reason));
        return false;
    }
    testo = log ? log_ricevuto(r) : testo_ricevuto(r);
    return true;
}

// Whether the text holds s (any case), searched a stretch at a time: between stretches a
// cancelled client ends the search (`annullato`), as it ends the request.
bool contiene_a_tratti(const QString& testo, QStringView s, const HttpClient& http, bool& annullato)
{
    constexpr qsizetype kTratto = 1 << 20;
    for (qsizetype da = 0; da < testo.size(); da += kTratto) {
        if (http.annullato()) {
            annullato = true;
            return false;
        }
        // Each stretch runs into the next by the length of s, less one: no match is cut in two.
        if (QStringView(testo).mid(da, kTratto + s.size() - 1).contains(s, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QUrl con_query(const QString& base, const QList<std::pair<QString, QString>>& campi)
{
    return QUrl::fromEncoded(base.toUtf8() + '?' + corpo_form(campi));
}

// The first error sentence of a login page, without its stop, at most 120 characters past
// its start word.
QString pezzo_errore(const QString& pagina)
{
    const QString inizio = QStringLiteral("error");
    QString frase = frasi(righe_pagina(pagina), inizio).value(0);
    if (frase.endsWith(u'.'))
        frase.chop(1);
    return frase.left(inizio.size() + 120).trimmed();
}

// The stop of a download's check of a reply: the client cancelled, or the caller's own stop.
std::function<bool()> fermo_del_controllo(const HttpClient& http, const std::function<bool()>& fermato)
{
    return [&http, &fermato] { return http.annullato() || (fermato && fermato()); };
}

} // namespace

LotwDownloader::LotwDownloader(const QString& username_, const QString& password_, const QString& base_url)
    : username(username_.trimmed()),
      URL(senza_slash_finali(base_url) + QStringLiteral("/lotwuser/lotwreport.adi")),
      password(password_.trimmed()),
      m_segreti{password},
      m_http(std::make_unique<HttpClient>())
{
}

EsitoDownload LotwDownloader::download(const QString& qsl_since, const QString& owncall,
                                       const std::function<bool()>& fermato)
{
    QList<std::pair<QString, QString>> campi = {{QStringLiteral("login"), username},
                                                {QStringLiteral("password"), password},
                                                {QStringLiteral("qso_query"), QStringLiteral("yes")}};
    if (!qsl_since.trimmed().isEmpty())
        campi.append({QStringLiteral("qso_qslsince"), qsl_since.trimmed()});
    if (!owncall.trimmed().isEmpty())
        campi.append({QStringLiteral("qso_owncall"), owncall.trimmed().toUpper()});
    QString testo, errore;
    bool annullato = false;
    if (!scarica(*m_http, con_query(URL, campi), timeout, kReportMassimo, testo, errore, annullato, true))
        return {false, {}, m_segreti.cita(errore), annullato};
    // The report may be tens of MB: searched as it is, without a lower-case copy, and Cancel
    // ends the search as well.
    const auto ha = [this, &testo, &annullato](QStringView s) { return contiene_a_tratti(testo, s, *m_http, annullato); };
    const bool rifiutato = ha(u"incorrect username or password") || (ha(u"<!-- error") && !ha(u"<eoh>"));
    const bool adif = rifiutato || ha(u"<eoh>") || ha(u"<eor>");
    if (annullato)
        return {false, {}, {}, true};
    if (rifiutato)
        return {false, {}, QStringLiteral("Credenziali LoTW non valide o account bloccato.")};
    if (!adif) {
        const Citazione c = m_segreti.giudica(testo, fermo_del_controllo(*m_http, fermato));
        const QString citato = c.mostra(300);
        if (c.fermata())
            return {false, {}, {}, true};
        return {false, {}, QStringLiteral("Risposta inattesa da LoTW:\n") + citato};
    }
    return {true, testo, QStringLiteral("OK")};
}

EqslDownloader::EqslDownloader(const QString& username_, const QString& password_, const QString& qth_nickname_,
                               const QString& base_url)
    : username(username_.trimmed()),
      qth_nickname(qth_nickname_.trimmed()),
      sito(senza_slash_finali(base_url)),
      password(password_.trimmed()),
      m_segreti{password},
      m_http(std::make_unique<HttpClient>())
{
}

QString EqslDownloader::link_file(const QString& pagina, bool* estraneo) const
{
    if (estraneo)
        *estraneo = false;
    QString link;
    for (const char* estensione : {"adi", "txt"}) {
        const QRegularExpression re(QStringLiteral("<a\\s+href=\"([^\"]*\\.%1)\"").arg(QLatin1String(estensione)),
                                    QRegularExpression::CaseInsensitiveOption);
        if (const auto m = re.match(pagina); m.hasMatch()) {
            link = m.captured(1);
            break;
        }
    }
    if (link.isEmpty())
        return {};
    QString assoluto;
    if (link.startsWith(u"http", Qt::CaseInsensitive))
        assoluto = link;
    else if (link.startsWith(u'/'))
        assoluto = sito + link;
    else
        assoluto = sito + QStringLiteral("/qslcard/") + link;
    const QUrl url(assoluto), casa(sito);
    if (!url.isValid() || !stessa_origine(url, casa)) {
        if (estraneo)
            *estraneo = true;
        return {};
    }
    return assoluto;
}

EqslDownloader::LetturaInbox EqslDownloader::leggi_inbox(const QString& pagina,
                                                         const std::function<bool()>& fermato) const
{
    const QString basso = pagina.toLower();
    if (basso.contains(u"login") && !basso.contains(u"adif log file has been built")) {
        // The page is judged whole before it is stripped and the piece cut at its stop or its
        // line's end, so that no part of the password is left at its end nor loses the marks it
        // is known by.
        const Citazione c = m_segreti.giudica(pagina, fermato);
        const QString pezzo = c.mostra([](const QString& t) { return pezzo_errore(t); });
        if (c.fermata())
            return {{}, {false, {}, {}, true}};
        return {{}, {false, {}, pezzo.isEmpty() ? QStringLiteral("Credenziali non valide o sessione scaduta.") : pezzo}};
    }
    bool estraneo = false;
    const QString link = link_file(pagina, &estraneo);
    if (!link.isEmpty())
        return {link, {}};
    if (estraneo)
        return {{}, {false, {}, QStringLiteral("Il link al file ADIF nella risposta eQSL punta fuori dal sito eQSL: "
                                               "non seguito.")}};
    if (basso.contains(u"no qso found"))
        return {{}, {true, {}, QStringLiteral("NO_QSO")}};
    const Citazione c = m_segreti.giudica(pagina, fermato);
    const QString citato = c.mostra(testo_pagina, 300);
    if (c.fermata())
        return {{}, {false, {}, {}, true}};
    return {{}, {false, {}, QStringLiteral("Link al file ADIF non trovato nella risposta eQSL.\n") + citato}};
}

EsitoDownload EqslDownloader::download(const QString& rcvd_since, const std::function<bool()>& fermato)
{
    QList<std::pair<QString, QString>> campi = {{QStringLiteral("UserName"), username},
                                                {QStringLiteral("Password"), password}};
    if (!qth_nickname.isEmpty())
        campi.append({QStringLiteral("QTHNickname"), qth_nickname});
    if (!rcvd_since.trimmed().isEmpty())
        campi.append({QStringLiteral("RcvdSince"), rcvd_since.trimmed()});
    QString pagina, errore;
    bool annullato = false;
    if (!scarica(*m_http, con_query(sito + QStringLiteral("/qslcard/DownloadInBox.cfm"), campi), timeout_pagina,
                 kPaginaMassima, pagina, errore, annullato, false))
        return {false, {}, m_segreti.cita(errore), annullato};
    const auto fermo = fermo_del_controllo(*m_http, fermato);
    const LetturaInbox letta = leggi_inbox(pagina, fermo);
    if (letta.link.isEmpty())
        return letta.esito;
    const QString& link = letta.link;
    QString file;
    // The generated file belongs to the logged-in account, and a server may send it on with the
    // password in the address: it is fetched as any request with credentials.
    if (!scarica(*m_http, QUrl(link), timeout_file, kReportMassimo, file, errore, annullato, true))
        return {false, {}, m_segreti.cita(errore), annullato};
    if (!file.contains(u"<eor>", Qt::CaseInsensitive)) {
        const Citazione c = m_segreti.giudica(file, fermo);
        const QString citato = c.mostra(200);
        if (c.fermata())
            return {false, {}, {}, true};
        return {false, {}, QStringLiteral("File scaricato non sembra ADIF valido:\n") + citato};
    }
    return {true, file, QStringLiteral("OK")};
}

} // namespace ludrano::net
