#pragma once

#include "relatorio.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;

namespace relatorio {

// The preview window of a report: one page at a time, zoom, print on the current printer and
// save as PDF; its caption is the report's title.
class PreviaRelatorio : public QDialog
{
    Q_OBJECT

public:
    PreviaRelatorio(Relatorio &relatorio, QWidget *pai = nullptr);

    std::vector<Pagina> paginas;
    int atual = 0;
    double zoom = 1.0;
    QPushButton *anterior, *proxima, *menos, *mais, *imprime, *salvapdf, *fecha;
    QLabel *rotulo;

    void mostra(int pagina);
    // The page drawn as the window shows it.
    QImage imagem(int pagina) const;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    Relatorio &m_relatorio;
    QScrollArea *area;
    QLabel *folha;
};

} // namespace relatorio
