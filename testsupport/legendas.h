#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Whether a caption shows whole on the screen: the text of a label, check box, button or
// group box against the room its widget draws it in. `legenda` gets the caption as drawn
// (without the "&" that marks a key's letter). A widget without a caption fits.
bool legendainteira(QWidget *w, QString &legenda);

// The captions of the window's visible widgets, tab titles included, that show cut: each with
// the width it is drawn in and the room it has ("Status do serviço (150 > 138)").
QStringList legendascortadas(QWidget &janela);
