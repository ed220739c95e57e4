// Draws the message box icons ("aviso.png", "apaga.png", "baixar.png", "erro.png",
// "sucesso.png") into the folder given, at build time: the till ships its own pictures and
// the build places them in "imagens" beside each program.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

// Each icon is a painter function working in absolute pixels on a transparent square image, so
// changing this side alone would crop or pad the drawings, not scale them. The entry point hands
// the functions one by one to a shared routine that prepares the image, lets the function paint
// and saves the PNG. Its result becomes the exit code, which is how a build step learns of a
// failure.
constexpr int lado = 128;

const QColor amarelo(0xF9, 0xAB, 0x00);
const QColor vermelho(0xD9, 0x30, 0x25);
const QColor verde(0x1E, 0x8E, 0x3E);
const QColor azul(0x1A, 0x73, 0xE8);
const QColor escuro(0x20, 0x21, 0x24);

void aviso(QPainter &p)
{
    QPainterPath triangulo;
    triangulo.moveTo(64, 8);
    triangulo.lineTo(122, 114);
    triangulo.lineTo(6, 114);
    triangulo.closeSubpath();
    // The 6-wide pen straddles the path, adding 3 pixels outside it: the base from 6 to 122 covers
    // 3 to 125, still inside the 128.
    p.setPen(QPen(amarelo.darker(115), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(amarelo);
    p.drawPath(triangulo);
    p.setPen(Qt::NoPen);
    p.setBrush(escuro);
    p.drawRoundedRect(QRectF(57, 40, 14, 46), 6, 6);
    p.drawEllipse(QRectF(56, 92, 16, 16));
}

void apaga(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(vermelho);
    p.drawRoundedRect(QRectF(28, 22, 72, 12), 4, 4); // lid
    p.drawRoundedRect(QRectF(52, 12, 24, 14), 4, 4); // handle
    QPainterPath balde;
    balde.moveTo(32, 40);
    balde.lineTo(96, 40);
    balde.lineTo(90, 118);
    balde.lineTo(38, 118);
    balde.closeSubpath();
    p.drawPath(balde);
    p.setBrush(Qt::white);
    for (int x : {48, 61, 74})
        p.drawRoundedRect(QRectF(x, 52, 6, 54), 3, 3);
}

void baixar(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(azul);
    p.drawRoundedRect(QRectF(54, 10, 20, 58), 6, 6);
    // The head starts at 56 while the shaft ends at 68, so the two overlap without a gap.
    QPainterPath seta;
    seta.moveTo(32, 56);
    seta.lineTo(96, 56);
    seta.lineTo(64, 92);
    seta.closeSubpath();
    p.drawPath(seta);
    p.setPen(QPen(azul, 12, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(
        QPolygonF({QPointF(14, 84), QPointF(14, 114), QPointF(114, 114), QPointF(114, 84)}));
}

// Leaves the painter with a thick white pen and no brush, which the callers' strokes rely on, so
// it must run first.
void circulo(QPainter &p, const QColor &cor)
{
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    p.drawEllipse(QRectF(6, 6, 116, 116));
    p.setPen(QPen(Qt::white, 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
}

void erro(QPainter &p)
{
    circulo(p, vermelho);
    p.drawLine(QPointF(42, 42), QPointF(86, 86));
    p.drawLine(QPointF(86, 42), QPointF(42, 86));
}

void sucesso(QPainter &p)
{
    circulo(p, verde);
    p.drawPolyline(QPolygonF({QPointF(36, 66), QPointF(56, 86), QPointF(94, 44)}));
}

bool grava(const QDir &pasta, const char *nome, const std::function<void(QPainter &)> &desenha)
{
    QImage img(lado, lado, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialized pixels; without this the background would be garbage.
    img.fill(Qt::transparent);
    {
        // The inner scope destroys the painter, ending its work on the image before the save.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        desenha(p);
    }
    return img.save(pasta.filePath(QString::fromLatin1(nome)), "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: geraicones <pasta>\n");
        return 2;
    }
    QDir pasta(QString::fromLocal8Bit(argv[1]));
    // Creates missing parents too, and succeeds when the folder already exists.
    if (!pasta.mkpath(".")) return 1;
    // The first failure skips the remaining icons; those already saved stay.
    const bool ok = grava(pasta, "aviso.png", aviso) && grava(pasta, "apaga.png", apaga) &&
                    grava(pasta, "baixar.png", baixar) && grava(pasta, "erro.png", erro) &&
                    grava(pasta, "sucesso.png", sucesso);
    return ok ? 0 : 1;
}
