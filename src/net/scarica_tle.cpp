#include "net/scarica_tle.h"

#include "config.h"
#include "core/file_atomico.h"
#include "core/orologio.h"
#include "core/testo_tle.h"
#include "net/http_client.h"
#include "radio/satellite.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace ludrano::satellite {

const QString TLE_URL = QStringLiteral("https://celestrak.org/NORAD/elements/gp.php?GROUP=amateur&FORMAT=tle");
const QString TLE_URL_ALT = QStringLiteral("https://www.amsat.org/tle/current/nasabare.txt");

namespace {
constexpr qint64 kRispostaMassima = 4 * 1024 * 1024;

bool costruisce_un_set(const QString& testo)
{
    const QList<TernaTle> terne = terne_tle(testo);
    return std::any_of(terne.begin(), terne.end(), [](const TernaTle& t) { return modello_tle(t) != nullptr; });
}
} // namespace

QString _cache_path(const QString& cartella)
{
    return QDir(cartella).filePath(QStringLiteral("tle_amateur.txt"));
}

EsitoTle scarica_tle(const QString& cartella, double max_age_ore, const FontiTle& fonti, net::HttpClient* http_dato)
{
    QDir().mkpath(cartella);
    const QString path = _cache_path(cartella);
    const QFileInfo info(path);
    if (info.exists()) {
        const double eta_ore = double(info.lastModified().msecsTo(adesso())) / 3600000.0;
        if (eta_ore < max_age_ore)
            return {path, false, QStringLiteral("TLE in cache (aggiornate)")};
    }

    QString ultimo_errore;
    std::unique_ptr<net::HttpClient> proprio;
    if (!http_dato)
        proprio = std::make_unique<net::HttpClient>();
    net::HttpClient& http = http_dato ? *http_dato : *proprio;
    for (const QString& indirizzo : fonti.indirizzi) {
        net::RichiestaHttp req;
        req.url = QUrl(indirizzo);
        req.intestazioni = {{"User-Agent", "ADIF-VEK/2.4"}};
        req.timeout = fonti.timeout;
        // The sources send about 100 KB; a reply of many MB is not an element file.
        req.corpo_massimo = kRispostaMassima;
        req.con_credenziali = false;
        const net::RispostaHttp r = http.invia(req);
        if (r.fallita()) {
            ultimo_errore = r.errore;
            continue;
        }
        if (!r.successo()) {
            ultimo_errore = QStringLiteral("HTTP %1 %2 da %3")
                                .arg(r.status)
                                .arg(QString::fromLatin1(r.reason), req.url.host());
            continue;
        }
        const QString testo = QString::fromUtf8(r.corpo);
        // An error or portal page must not replace a good cache, nor a file whose every set is
        // malformed: it has to hold a set the engine builds (its lines may end in CR LF, LF or CR).
        if (testo.isEmpty() || testo.size() <= 100 || !costruisce_un_set(testo)) {
            // The network answered: what failed is the reply, and the message says so.
            ultimo_errore = T("sat_tle_nessun_set", {{"host", req.url.host()}});
            continue;
        }
        try {
            scrivi_file_atomico(path, testo.toUtf8());
        } catch (const std::runtime_error& e) {
            ultimo_errore = QString::fromUtf8(e.what());
            continue;
        }
        return {path, true, QStringLiteral("TLE scaricate da ") + req.url.host()};
    }
    if (QFileInfo::exists(path))
        return {path, false, QStringLiteral("Download fallito, uso TLE vecchie in cache")};
    return {std::nullopt, false,
            QStringLiteral("Impossibile scaricare le TLE: ") +
                (ultimo_errore.isEmpty() ? QStringLiteral("rete assente") : ultimo_errore)};
}

} // namespace ludrano::satellite
