#pragma once

#include <QLineEdit>

class QAction;

// An edit with a small button at its right end, usually a lookup: clicking it or pressing
// F2 in the field emits botaoClicado().
class TEvEditBtn : public QLineEdit
{
    Q_OBJECT

public:
    explicit TEvEditBtn(QWidget *parent = nullptr);

    QAction *botao() const { return m_botao; }

signals:
    void botaoClicado();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    QAction *m_botao;
};
