/*
 * Turns logged contacts into a single HTML page that loads nothing else: the records become a JSON
 * array in the page's script, and the values of a field become the choices of a filter. The script
 * filters by comparing strings, so rows and choices must go through the same upper-casing. Filling
 * the template copies values as they are, so each has to be made fit beforehand for the place it
 * lands in, be it markup, script or stylesheet. Colours are checked for the #RRGGBB form: a bad
 * accent stops the build, a bad background gives way to its default.
 */
#include "core/pagina_html.h"

#include "core/valori_cella.h"
#include "utils/bandplan.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ludrano::html {

namespace {

// The page, with @@name@@ where a value goes. Values are put in one pass and never
// scanned again, so a value holding "@@" cannot pull another one in.
const char* const kPagina = R"PAGE(<!DOCTYPE html>
<html lang="it">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Log @@stazione@@ - ADIF VEK 2.5</title>
<style>
*{margin:0;padding:0;box-sizing:border-box}
body{--bg:@@bg_scuro@@;--tx:#E2E8F0;--bd:#2D3748;--fil:#141414;--even:#111827;--card:#141414;font-family:Arial,sans-serif;font-size:.93em;background:var(--bg);color:var(--tx);transition:background .2s,color .2s}
body.light{--bg:@@bg_chiaro@@;--tx:#1A202C;--bd:#CBD5E0;--fil:#EBF4FF;--even:#F7FAFC;--card:#FFFFFF}
.hdr{background:linear-gradient(135deg,@@primario@@,@@secondario@@);padding:24px 30px;margin-bottom:20px;display:flex;align-items:center}
.hdr .ht{flex:1}
.hdr h1{color:#fff;font-size:1.8em;margin-bottom:4px}
.hdr p{color:rgba(255,255,255,.75);font-size:.9em}
.theme-btn{background:rgba(255,255,255,.15);border:1px solid rgba(255,255,255,.3);color:#fff;padding:6px 14px;border-radius:20px;font-size:.9em;cursor:pointer}
.theme-btn:hover{background:rgba(255,255,255,.25)}
.wrap{max-width:1200px;margin:0 auto;padding:0 16px 40px}
.fil{background:var(--fil);border:1px solid var(--bd);border-radius:10px;padding:14px 18px;margin-bottom:14px;display:flex;flex-wrap:wrap;gap:10px;align-items:flex-end}
.fg{display:flex;flex-direction:column;gap:3px}
.fg label{font-size:.75em;font-weight:bold;text-transform:uppercase;letter-spacing:1px;color:@@secondario@@}
.fg input,.fg select{background:var(--bg);border:1px solid @@secondario@@;border-radius:6px;color:var(--tx);padding:5px 9px;font-size:.87em;outline:none;min-width:100px}
.fg input:focus,.fg select:focus{border-color:@@focus@@}
.br{background:#718096;border:none;color:#fff;padding:6px 14px;border-radius:6px;font-size:.87em;margin-top:16px;cursor:pointer}
.br:hover{background:#4A5568}
.stats{display:flex;flex-wrap:wrap;gap:10px;margin-bottom:12px}
.sc{background:var(--card);border:1px solid var(--bd);border-radius:8px;padding:8px 16px;text-align:center;min-width:80px}
.sc .num{font-size:1.4em;font-weight:bold;color:@@secondario@@}
.sc .lbl{font-size:.72em;color:#718096}
.tw{overflow-x:auto;border-radius:10px;border:1px solid var(--bd)}
table{width:100%;border-collapse:collapse;font-size:.87em}
th{background:@@primario@@;color:#fff;font-weight:bold;padding:9px 11px;text-align:left;white-space:nowrap;cursor:pointer;user-select:none}
th:hover{background:@@secondario@@}
tbody tr{border-bottom:1px solid var(--bd)}
tbody tr:nth-child(even){background:var(--even)}
tbody tr:hover{background:var(--fil)}
td{padding:7px 11px;white-space:nowrap}
.by,.bn{display:inline;padding:1px 7px;border-radius:9px;font-size:.79em;font-weight:bold}
.by{background:#276749;color:#9AE6B4}
.bn{background:#2D3748;color:#718096}
#nr{display:none;text-align:center;padding:36px;color:#718096}
.ftr{text-align:center;padding:18px;color:#718096;font-size:.78em;margin-top:18px}
</style>
</head>
<body>
<div class="hdr"><div class="ht"><h1>&#128251; Log @@stazione@@</h1><p>ADIF VEK 2.5 &nbsp;&middot;&nbsp; @@n_qso@@ QSO totali</p></div><button class="theme-btn" id="tbtn" onclick="toggleTheme()">&#9790; Tema chiaro</button></div>
<div class="wrap">
<div class="fil">
<div class="fg"><label for="fc">Callsign</label><input type="text" id="fc" placeholder="es. DL2..." oninput="applyFilters()"></div>
<div class="fg"><label for="fb">Banda</label><select id="fb" onchange="applyFilters()"><option value="">Tutte</option>@@bande@@</select></div>
<div class="fg"><label for="fm">Modo</label><select id="fm" onchange="applyFilters()"><option value="">Tutti</option>@@modi@@</select></div>
<div class="fg"><label for="fd1">Da data</label><input type="text" id="fd1" placeholder="gg/mm/aaaa" oninput="applyFilters()"></div>
<div class="fg"><label for="fd2">A data</label><input type="text" id="fd2" placeholder="gg/mm/aaaa" oninput="applyFilters()"></div>
<div class="fg"><label for="fco">Country</label><input type="text" id="fco" placeholder="es. Italy..." oninput="applyFilters()"></div>
<div class="fg"><label for="fl">LoTW</label><select id="fl" onchange="applyFilters()"><option value="">Tutti</option><option value="Y">Confermato</option><option value="N">Non conf.</option></select></div>
<button class="br" onclick="resetFilters()">Reset</button>
</div>
<div class="stats">
<div class="sc"><div class="num" id="st">0</div><div class="lbl">QSO</div></div>
<div class="sc"><div class="num" id="sl">0</div><div class="lbl">LoTW &#10003;</div></div>
<div class="sc"><div class="num" id="se">0</div><div class="lbl">eQSL &#10003;</div></div>
<div class="sc"><div class="num" id="sd">0</div><div class="lbl">DXCC</div></div>
</div>
<div class="tw"><table>
<thead><tr><th data-k="date" onclick="sortBy('date')">Data</th><th data-k="time" onclick="sortBy('time')">UTC</th><th data-k="call" onclick="sortBy('call')">Callsign</th><th data-k="band" onclick="sortBy('band')">Banda</th><th data-k="mode" onclick="sortBy('mode')">Modo</th><th data-k="rst_s" onclick="sortBy('rst_s')">RST TX</th><th data-k="rst_r" onclick="sortBy('rst_r')">RST RX</th><th data-k="country" onclick="sortBy('country')">Country</th><th data-k="grid" onclick="sortBy('grid')">Locator</th><th data-k="lotw" onclick="sortBy('lotw')">LoTW</th><th data-k="eqsl" onclick="sortBy('eqsl')">eQSL</th></tr></thead>
<tbody id="lb"></tbody>
</table>
<div id="nr">Nessun QSO trovato</div></div>
</div>
<div class="ftr">ADIF VEK 2.5 &middot; @@stazione@@ &middot; @@n_qso@@ QSO</div>
<script>
const ROWS=@@righe@@;
let shown=ROWS.slice();
let sortKey='date',sortAsc=true;
function el(id){return document.getElementById(id);}
function esc(s){return String(s).replace(/&/g,'&amp;').replace(/</g,'&lt;').replace(/>/g,'&gt;').replace(/"/g,'&quot;').replace(/'/g,'&#x27;');}
function badge(v){return v==='Y'?'<span class="by">&#10003;</span>':'<span class="bn">&ndash;</span>';}
// dd/mm/yyyy as local midnight; null for anything else, partly typed dates included.
function parseDate(s){
  if(!s)return null;
  const p=String(s).split('/');
  if(p.length!==3||!p.every(x=>/^\s*\d+\s*$/.test(x)))return null;
  const d=new Date(2000,0,1);
  d.setFullYear(+p[2],+p[1]-1,+p[0]);
  d.setHours(0,0,0,0);
  return isNaN(d.getTime())?null:d.getTime();
}
// A date that does not read comes before every other.
function dateKey(s){const t=parseDate(s);return t===null?-Infinity:t;}
function render(){
  const lb=el('lb'),nr=el('nr');
  if(!shown.length){lb.innerHTML='';nr.style.display='block';}
  else{
    nr.style.display='none';
    lb.innerHTML=shown.map(r=>'<tr><td>'+esc(r.date)+'</td><td>'+esc(r.time)+'</td><td><b style="color:#90CDF4">'+esc(r.call)+'</b></td><td>'+esc(r.band)+'</td><td>'+esc(r.mode_vis||r.mode)+'</td><td>'+esc(r.rst_s)+'</td><td>'+esc(r.rst_r)+'</td><td>'+esc(r.country)+'</td><td>'+esc(r.grid)+'</td><td>'+badge(r.lotw)+'</td><td>'+badge(r.eqsl)+'</td></tr>').join('');
  }
  el('st').textContent=shown.length;
  el('sl').textContent=shown.filter(r=>r.lotw==='Y').length;
  el('se').textContent=shown.filter(r=>r.eqsl==='Y').length;
  el('sd').textContent=new Set(shown.map(r=>r.country).filter(c=>c)).size;
}
function applyFilters(){
  const c=el('fc').value.toUpperCase(),b=el('fb').value,m=el('fm').value;
  const co=el('fco').value.toUpperCase(),l=el('fl').value;
  const d1=parseDate(el('fd1').value),d2=parseDate(el('fd2').value);
  shown=ROWS.filter(r=>{
    if(c&&r.call.indexOf(c)<0)return false;
    if(b&&r.band!==b)return false;
    if(m&&r.mode!==m)return false;
    if(co&&r.country.toUpperCase().indexOf(co)<0)return false;
    if(l&&r.lotw!==l)return false;
    const t=dateKey(r.date);
    if(d1!==null&&t<d1)return false;
    if(d2!==null&&t>d2)return false;
    return true;
  });
  render();
}
function resetFilters(){
  ['fc','fd1','fd2','fco'].forEach(id=>{el(id).value='';});
  ['fb','fm','fl'].forEach(id=>{el(id).value='';});
  shown=ROWS.slice();
  render();
}
function sortBy(k){
  const ths=document.querySelectorAll('th[data-k]');
  ths.forEach(th=>{th.textContent=th.textContent.replace(/ [\u25B2\u25BC]$/,'');});
  if(sortKey===k)sortAsc=!sortAsc;else{sortKey=k;sortAsc=true;}
  ths.forEach(th=>{if(th.dataset.k===k)th.textContent+=sortAsc?' \u25B2':' \u25BC';});
  const key=k==='date'?(r=>dateKey(r.date)):(r=>r[k]);
  shown.sort((a,b)=>{const x=key(a),y=key(b);const o=x<y?-1:(x>y?1:0);return sortAsc?o:-o;});
  render();
}
function setThemeButton(light){el('tbtn').innerHTML=light?'&#9728; Tema scuro':'&#9790; Tema chiaro';}
function toggleTheme(){
  const light=document.body.classList.toggle('light');
  setThemeButton(light);
  try{localStorage.setItem('advek-theme',light?'light':'dark');}catch(e){}
}
(function(){
  let t=null;
  try{t=localStorage.getItem('advek-theme');}catch(e){}
  if(t==='light'){document.body.classList.add('light');setThemeButton(true);}
})();
render();
</script>
</body>
</html>
)PAGE";

// The characters of a text as code points, so a character outside the basic plane is
// counted once and never split.
QList<QStringView> caratteri(QStringView s)
{
    // The views point into s, so the text behind s has to outlive the list. A surrogate without
    // its partner counts as one character, which keeps the loop moving on malformed text.
    QList<QStringView> out;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype n = s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate() ? 2 : 1;
        out.append(s.mid(i, n));
        i += n;
    }
    return out;
}

// Characters [da, da + n) joined.
QString parte(const QList<QStringView>& c, qsizetype da, qsizetype n)
{
    // No bounds check here: da + n must not exceed c.size(), and data_pagina and ora_pagina test
    // the length before they call.
    QString out;
    for (qsizetype i = da; i < da + n; ++i)
        out.append(c[i]);
    return out;
}

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Blanks at the ends stay. Rows and filter choices both use this form and the page compares them
// exactly, so trimming on one side alone would give a choice that matches no row.
QString maiuscolo(QStringView v)
{
    return v.toString().toUpper();
}

QString trimmed_maiuscolo(QStringView v)
{
    return v.trimmed().toString().toUpper();
}

// Turns eight characters, year first, into day/month/year: 20240131 becomes 31/01/2024, the order
// that parseDate in the page's script reads. Any other length comes back unchanged. The characters
// are not tested for being digits; the script sorts a date it cannot read before the others.
QString data_pagina(QStringView d)
{
    const QList<QStringView> c = caratteri(d);
    if (c.size() != 8)
        return d.toString();
    return parte(c, 6, 2) + u'/' + parte(c, 4, 2) + u'/' + parte(c, 0, 4);
}

// Keeps hours and minutes and drops the rest: 1234 and 123456 both give 12:34. Fewer than four
// characters come back unchanged.
QString ora_pagina(QStringView t)
{
    const QList<QStringView> c = caratteri(t);
    if (c.size() < 4)
        return t.toString();
    return parte(c, 0, 2) + u':' + parte(c, 2, 2);
}

// Value of one hexadecimal digit, 0 to 15, or -1 for another character. Digits of other scripts
// give -1 too, since only the ASCII ranges are compared.
int esadecimale(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Red, green and blue of "#RRGGBB" (either case), or nothing for any other text.
std::optional<std::array<int, 3>> canali(QStringView c)
{
    if (c.size() != 7 || c[0] != u'#')
        return std::nullopt;
    std::array<int, 3> rgb{};
    for (int i = 0; i < 3; ++i) {
        // For #1A2B3C the first round reads 1 and A, giving 1 * 16 + 10 = 26; the next two give 43
        // and 60.
        const int alto = esadecimale(c[1 + 2 * i]), basso = esadecimale(c[2 + 2 * i]);
        if (alto < 0 || basso < 0)
            return std::nullopt;
        rgb[i] = alto * 16 + basso;
    }
    return rgb;
}

// The colour of a key, its default when the map lacks it.
QString colore(const MappaColori* colori, const MappaColori& predefiniti, QStringView chiave)
{
    const QString* c = colori ? colori->find(chiave) : nullptr;
    return c ? *c : predefiniti.value(chiave);
}

// For the accent colours, which get no silent replacement: a bad value throws, and the message
// carries the key and the text found. A key missing from the map has already taken its default by
// then.
QString colore_obbligato(const MappaColori* colori, const MappaColori& predefiniti, QStringView chiave)
{
    const QString c = colore(colori, predefiniti, chiave);
    if (!canali(c))
        throw std::invalid_argument(
            QStringLiteral("colore non valido per %1: \"%2\"").arg(chiave, c).toStdString());
    return c;
}

// The page backgrounds go into the stylesheet as written; one that is no colour could
// close the style element, so it takes its default instead.
QString colore_sfondo(const MappaColori* colori, const MappaColori& predefiniti, QStringView chiave)
{
    const QString c = colore(colori, predefiniti, chiave);
    return canali(c) ? c : predefiniti.value(chiave);
}

// Copies the template up to each marker, then the value, and goes on after the closing @@. The
// pairs hold pointers, so the strings must live until this returns. A marker left open or without
// an entry in valori throws logic_error; an entry the template does not use passes unnoticed.
QString riempi(QStringView modello, const std::vector<std::pair<QStringView, const QString*>>& valori)
{
    QString out;
    out.reserve(modello.size() + 1024);
    qsizetype da = 0;
    for (;;) {
        const qsizetype a = modello.indexOf(u"@@", da);
        if (a < 0)
            break;
        const qsizetype b = modello.indexOf(u"@@", a + 2);
        if (b < 0)
            throw std::logic_error("segnaposto aperto nella pagina HTML");
        // Here a is the opening @@ and b the closing one. With @@modi@@ at position 0, b is 6 and
        // the name is the 6 - 0 - 2 = 4 characters from position 2.
        const QStringView nome = modello.mid(a + 2, b - a - 2);
        const auto it = std::find_if(valori.begin(), valori.end(), [&](const auto& v) { return v.first == nome; });
        if (it == valori.end())
            throw std::logic_error("segnaposto sconosciuto nella pagina HTML");
        out += modello.mid(da, a - da);
        out += *it->second;
        da = b + 2;
    }
    out += modello.mid(da);
    return out;
}

} // namespace

// Each character is looked at once and replacements go straight to out, so the ampersand of a new
// entity is not escaped again. Calling this twice on one text does escape it twice.
QString escapa_html(QStringView testo)
{
    QString out;
    out.reserve(testo.size());
    for (const QChar c : testo) {
        switch (c.unicode()) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

// Builds the object that the page's script reads by key, so a key renamed here needs the same
// change inside kPagina. Every value is a string, even for an empty field, because the script
// calls string methods such as indexOf on them without a check.
nlohmann::ordered_json riga_html(const Qso& q)
{
    // Static, so the field names are resolved on the first call and not again for each record.
    static const FieldId call = field_id(u"call"), qso_date = field_id(u"qso_date"), time_on = field_id(u"time_on"),
                         band = field_id(u"band"), mode = field_id(u"mode"), submode = field_id(u"submode"),
                         rst_sent = field_id(u"rst_sent"), rst_rcvd = field_id(u"rst_rcvd"),
                         gridsquare = field_id(u"gridsquare"), lotw = field_id(u"lotw_qsl_rcvd"),
                         eqsl = field_id(u"eqsl_qsl_rcvd");
    const QString modo = maiuscolo(q.view(mode));
    const QString sotto = trimmed_maiuscolo(q.view(submode));
    const QString conf_lotw = trimmed_maiuscolo(q.view(lotw));
    nlohmann::ordered_json r;
    // The page upper-cases what is typed in the callsign box before searching, so a call left in
    // lower case would not be found.
    r["call"] = utf8(maiuscolo(q.view(call)));
    r["date"] = utf8(data_pagina(q.view(qso_date)));
    r["time"] = utf8(ora_pagina(q.view(time_on)));
    r["band"] = utf8(maiuscolo(q.view(band)));
    // The mode filter compares mode, while the table shows mode_vis. Mode mfsk with submode ft4
    // gives MFSK and MFSK (FT4); the part in brackets is left out when the submode is empty or
    // repeats the mode.
    r["mode"] = utf8(modo);
    r["mode_vis"] = utf8(!sotto.isEmpty() && sotto != modo ? modo + QStringLiteral(" (") + sotto + u')' : modo);
    r["rst_s"] = utf8(q.get(rst_sent));
    r["rst_r"] = utf8(q.get(rst_rcvd));
    // The page's DXCC figure is the number of distinct non-empty values of this text, so a change
    // in its form changes that count.
    r["country"] = utf8(paese_con_stato(q));
    r["grid"] = utf8(maiuscolo(q.view(gridsquare)));
    // Reduced to Y or N, because the badges, counters and LoTW filter of the page test for these
    // letters. V counts as confirmed here, while the eQSL line below accepts Y alone; an empty
    // field gives N.
    r["lotw"] = conf_lotw == u"Y" || conf_lotw == u"V" ? "Y" : "N";
    r["eqsl"] = trimmed_maiuscolo(q.view(eqsl)) == u"Y" ? "Y" : "N";
    return r;
}

QString dati_righe(const QsoList& qsos)
{
    // Made an array from the start, so that an empty log gives [] and not null, on which
    // ROWS.slice() would fail in the page.
    nlohmann::ordered_json righe = nlohmann::ordered_json::array();
    for (const QsoPtr& q : qsos)
        righe.push_back(riga_html(*q));
    using Errori = nlohmann::ordered_json::error_handler_t;
    // Compact output with non-ASCII text kept. The replace handler puts a replacement character
    // where a string holds broken UTF-8; the default handler would throw and one bad record would
    // cost the whole page.
    QString testo = QString::fromStdString(righe.dump(-1, ' ', false, Errori::replace));
    // Inside a JSON string "\/" and "\u003c" read back as "/" and "<": the values stay the same.
    testo.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    // Replacing over the whole text, here and for the slash above, cannot harm the structure: JSON
    // syntax has no less-than sign of its own, so both sequences occur inside strings alone.
    testo.replace(QStringLiteral("<!--"), QStringLiteral("\\u003c!--"));
    return testo;
}

// Values are upper-cased before they enter the set, so 20m and 20M become one choice. Empty ones
// are skipped; the page already has its own empty entry, which means no filter.
QString opzioni_scelta(const QsoList& qsos, QStringView campo)
{
    const FieldId id = field_id(campo);
    QSet<QString> visti;
    for (const QsoPtr& q : qsos) {
        const QStringView v = q->view(id);
        if (!v.isEmpty())
            visti.insert(maiuscolo(v));
    }
    // A QSet has no dependable order, so the sort is what makes the same log give the same list
    // each time.
    QStringList valori(visti.begin(), visti.end());
    std::sort(valori.begin(), valori.end());
    // Plain text order would put 160M before 20M, so bands are handed on to ordina_bande.
    if (id == field_id(u"band"))
        ordina_bande(valori);
    QString out;
    for (const QString& v : valori) {
        // One escaped copy serves attribute and text, since the quotes are covered too. The
        // browser turns the entities back, so the script compares the plain value with the rows.
        const QString e = escapa_html(v);
        out += QStringLiteral("<option value=\"") + e + QStringLiteral("\">") + e + QStringLiteral("</option>");
    }
    return out;
}

// Adds pct as a step on the 0 to 255 scale, not as a percentage: #1A2B3C with 30 gives 56, 73 and
// 90, written #38495A. A negative step darkens.
QString _lighten(const QString& hex_c, int pct)
{
    const auto rgb = canali(hex_c);
    if (!rgb)
        throw std::invalid_argument(QStringLiteral("colore non valido: \"%1\"").arg(hex_c).toStdString());
    QString out = QStringLiteral("#");
    // The clamp keeps a channel within two digits: F5 is 245, and 245 + 30 = 275 would need three,
    // so it ends at FF. The zero fill writes 5 as 05.
    for (const int v : *rgb)
        out += QStringLiteral("%1").arg(std::clamp(v + pct, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
    return out;
}

// Order matters here: secondario must have passed colore_obbligato before _lighten derives the
// focus border from it. The values are held in named locals or parameters because riempi takes
// their addresses.
QString _build_html(const QString& stazione, int n_qso, const QString& rows_json, const QString& bande_opts,
                    const QString& modi_opts, const MappaColori* colori)
{
    const MappaColori predefiniti = AspettoReport::colori_html_predefiniti();
    const QString primario = colore_obbligato(colori, predefiniti, u"primario");
    const QString secondario = colore_obbligato(colori, predefiniti, u"secondario");
    const QString focus = _lighten(secondario, 30);
    const QString bg_scuro = colore_sfondo(colori, predefiniti, u"bg_scuro");
    const QString bg_chiaro = colore_sfondo(colori, predefiniti, u"bg_chiaro");
    const QString nome = escapa_html(stazione);
    const QString n = QString::number(n_qso);
    // Each marker in kPagina needs an entry of the same name here, or riempi throws, so a new
    // marker and its entry go in together.
    return riempi(QString::fromUtf8(kPagina), {{u"stazione", &nome},
                                               {u"n_qso", &n},
                                               {u"primario", &primario},
                                               {u"secondario", &secondario},
                                               {u"focus", &focus},
                                               {u"bg_scuro", &bg_scuro},
                                               {u"bg_chiaro", &bg_chiaro},
                                               {u"bande", &bande_opts},
                                               {u"modi", &modi_opts},
                                               {u"righe", &rows_json}});
}

} // namespace ludrano::html
