#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QTabWidget;
class QTableView;
class QWidget;
class TButtonHoverHandler;
class TEvDBGrid3D;

// Layout and appearance routines every window of the till calls while it is created or
// shown. They work on the screen the window is on; the overloads that take the screen exist
// so a window can be laid out for a screen other than the one at hand.
//
// The busy-window ghost of the former desktop does not exist here: a window whose thread is
// busy keeps its own frame, so there is nothing to switch off at start-up.

// Scales the form to small screens with the ratio of the shared data module
// (percentualajustetela / percentualescalatela): on a 768-pixel-high screen the form first
// loses 100 pixels of height and the divisor becomes 115, on a 720-pixel-high one it loses
// 120 and the divisor becomes 120; the new divisor stays for every later window. A form as
// wide as the screen is left alone. Positions, sizes and fonts of every child scale with it.
// Never raises.
void ajustaescala(QWidget &form);
void ajustaescala(QWidget &form, const QSize &tela);

// The installation's glyph of the search buttons (geral.caminho_find); empty when the store
// has no such file.
QIcon iconebusca();

// On a screen 1024 pixels wide (the till's smallest) the form fills the screen from its top
// left corner, maximised: true when it did. Other screens leave the form as it is.
bool maximizaem1024(QWidget &form, const QRect &tela);

// Centres the form on the screen; with two or more monitors, across the first monitor.
void centralizaform(QWidget &form);
void centralizaform(QWidget &form, const QSize &tela, const QList<QRect> &monitores);

// Rounds the corners of a control (or a whole window) with the given radius. The rounding
// follows the control when its size changes later.
void arredondacantos(QWidget &controle, int raio);

// Registers every speed button of the form (at any depth) with a new hover handler, owned by
// the form.
TButtonHoverHandler *configurabotoes(QWidget &form);

// Sizes the columns of a grid to their captions and shares the free width among them by
// weight: 6 for amounts, 7 for dates and times, plus the field's size. A grid whose columns
// weigh nothing gets equal columns. The grid itself then grows by the width of "AAAAAA".
void ajustacolunasgrid(QTableView &grade);
void ajustacolunasgrid3d(TEvDBGrid3D &grade);

// The selected row of a list drawn in white on the colour, whether the list has the focus or
// not.
void pintaselecao(QAbstractItemView &lista, const QColor &cor);

// Puts the caret after the last character of the edit's text.
void cursornofim(QLineEdit &edit);

// A tab of a settings form: a page of rows (caption, control) added to the tabs; `pagina`, when
// given, gets the page.
QFormLayout *abaformulario(QTabWidget *abas, const QString &titulo, QWidget **pagina = nullptr);
// A drop-down list on a new row of the form, under the name its bindings and tests use.
QComboBox *
listaformulario(QFormLayout *f, const char *nome, const QString &rotulo, const QStringList &itens);

// Index of the first item of the list that contains the text (letter case counting); -1
// when none does, or when the text is empty.
int indicecombo(const QComboBox &lista, const QString &texto);

// The edit takes digits only (typed or pasted).
void sodigitos(QLineEdit &edit);

// Shows (true) or hides (false) the mouse pointer. Calls count as the desktop counts them:
// the pointer is visible while the counter is 0 or more. True when the pointer is in the
// state asked for afterwards.
bool mostracursor(bool mostra);
// The pointer's display counter (0 at start).
int contadorcursor();

// ---- appearance shared by the forms ----

// A colour as the forms' designs give it: a desktop colour number, blue in the high byte
// (15329769 is RGB E9E9E9, 5482548 is RGB 34A853).
QColor cordesenho(int cor);

// A font of the forms' designs, by family, pixel size and weight. Families the machine lacks
// map to the closest it has, width first so that texts fit the boxes drawn for them: Segoe
// UI, Arial and Tahoma to Liberation Sans, Verdana to DejaVu Sans (same metrics), Courier New
// to Liberation Mono. "Segoe UI Semibold" is Liberation Sans, bold.
QFont fontetela(const QString &familia, int pixels, bool negrito = false);
// The forms' own face (Segoe UI) at a pixel size.
QFont fontetela(int pixels, bool negrito = false);
