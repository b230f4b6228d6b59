#pragma once
// The QSL card designer: the operator places fields of the contact and fixed texts on a
// 140 x 90 mm card over an optional background picture, keeps the layout in the template
// file and prints one card per contact into a PDF.
//
// The canvas is a sketch at 4 px a millimetre: fields show their labels, never a contact's
// value. The contacts are the references given at opening, kept as they were then.

#include "core/qso.h"
#include "core/qsl_card.h"

#include <QDialog>
#include <QPointF>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class QGraphicsPixmapItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class QGraphicsView;
class QLabel;
class QRadioButton;
class QVBoxLayout;

namespace ludrano {

class ProgressoPdfDialog;

class QSLCardDesignerDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr double CARD_W = card::CARD_W;
    static constexpr double CARD_H = card::CARD_H;
    static constexpr double SCALE = 4.0; // canvas pixels per mm

    QSLCardDesignerDialog(QWidget* parent, const QsoList& qsos, const QString& stazione);
    ~QSLCardDesignerDialog() override;

    struct Elemento {
        card::Elemento dati;
        int _tag = 0;                           // carried by every canvas item of this element alone
        QGraphicsSimpleTextItem* _id = nullptr; // the element's text on the canvas
    };

    QsoList qsos;
    QString stazione;
    std::optional<QString> bg_image_path;
    std::vector<Elemento> _elementi;
    std::optional<int> _sel_idx;
    QPointF _drag_data;
    QString TEMPLATE_PATH;

    QGraphicsScene* canvas = nullptr;
    QGraphicsView* vista = nullptr;
    QLabel* lbl_sfondo = nullptr;
    QRadioButton *rb_1per = nullptr, *rb_4per = nullptr, *rb_tutti = nullptr, *rb_primo = nullptr;

    // "1per" or "4per", "tutti" or "primo".
    QString var_layout() const;
    QString var_qso_scope() const;

    void _aggiungi_campo(const QString& campo, const QString& nome);
    void _elimina_sel();
    void _azzera();
    void _carica_sfondo();
    void _rimuovi_sfondo();
    void _salva_template();
    void _carica_template(bool silent);
    // Pointer events at canvas coordinates (pixels).
    void _on_press(QPointF p);
    void _on_drag(QPointF p);
    void _on_dbl(QPointF p);
    std::optional<int> _find_elemento_at(QPointF p) const;
    void _disegna_elemento(int indice);
    void _ridisegna_tutto();
    void _aggiorna_bg_canvas(bool silent = false);
    void _aggiorna_props();
    QString _valore_campo(const QString& campo, const Qso& qso) const;
    // Lays out and writes the cards on a worker, with a progress window and its Cancel; this
    // window stays in use meanwhile, and closing it stops the print.
    void _genera_pdf();
    bool stampa_in_corso() const { return m_stampa != nullptr; }
    ProgressoPdfDialog* progresso_stampa() const;

    // The picture on the canvas, or null.
    QGraphicsPixmapItem* sfondo() const { return m_sfondo; }
    QWidget* pannello_proprieta() const { return m_props; }

    // Every way of closing goes through here: a print under way stops, with no file.
    void done(int r) override;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Stampa;
    // Once the build has ended, its outcome: the boxes and the opened file.
    void _fine_stampa();
    // The window goes with its print under way: the build is told to stop and left to end.
    void _lascia_stampa();
    void costruisci();
    void togli_elementi();
    void rimuovi_oggetti(int tag);
    void mostra_nome_sfondo();
    // Names, under the canvas, the elements whose text the card cannot print as placed.
    void aggiorna_avviso();
    // The text the canvas shows for an element: a fixed text's own, a field's label.
    static QString etichetta_canvas(const card::Elemento& e);
    // The widest text a field prints for the contacts in that element's face, worked out
    // once per field and face: what the warning judges besides the label.
    const QString& piu_largo(const card::Elemento& e);

    QGraphicsPixmapItem* m_sfondo = nullptr;
    QWidget* m_props = nullptr;
    QVBoxLayout* m_props_layout = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_avviso = nullptr;
    int m_ultimo_tag = 0;
    std::map<std::pair<QString, QString>, QString> m_piu_largo;
    std::unique_ptr<Stampa> m_stampa;
};

} // namespace ludrano
