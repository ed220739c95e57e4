#include "layout.h"

#include "buttonhoverutils.h"
#include "paths.h"
#include "ugeral.h"
#include "widgets/evdbgrid3d.h"
#include "widgets/speedbutton.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLayout>
#include <QLineEdit>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

namespace {

// The scaling ratio lives in the shared data module; before the login creates it (the
// start-up form) a ratio of this process stands in, set the way the data module sets its own.
struct Escala
{
    int &ajuste;
    int &divisor;
};

Escala escala()
{
    if (geral) return {geral->percentualajustetela, geral->percentualescalatela};
    static int ajuste = 0, divisor = 0;
    if (ajuste == 0) {
        const QScreen *tela = QGuiApplication::primaryScreen();
        const bool pequena = tela && tela->geometry().height() < 800;
        ajuste = pequena ? 98 : 100;
        divisor = pequena ? 110 : 100;
    }
    return {ajuste, divisor};
}

int proporcao(int valor, int m, int d)
{
    return d ? int(qint64(valor) * m / d) : valor;
}

QSize proporcao(const QSize &s, int m, int d)
{
    return {proporcao(s.width(), m, d), proporcao(s.height(), m, d)};
}

void escalafonte(QWidget &w, int m, int d)
{
    if (!w.testAttribute(Qt::WA_SetFont)) return; // inherits the scaled font of its parent
    QFont f = w.font();
    if (f.pixelSize() > 0) {
        f.setPixelSize(std::max(1, proporcao(f.pixelSize(), m, d)));
    } else {
        f.setPointSizeF(f.pointSizeF() * m / d);
    }
    w.setFont(f);
}

void escalatamanhos(QWidget &w, int m, int d)
{
    if (w.minimumSize() != QSize(0, 0)) w.setMinimumSize(proporcao(w.minimumSize(), m, d));
    if (w.maximumWidth() < QWIDGETSIZE_MAX) w.setMaximumWidth(proporcao(w.maximumWidth(), m, d));
    if (w.maximumHeight() < QWIDGETSIZE_MAX) w.setMaximumHeight(proporcao(w.maximumHeight(), m, d));
}

// The toolkit's proportional scaling: positions, sizes and fonts of the form and of every
// control on it. Controls placed by a layout are moved by their layout afterwards.
void escalona(QWidget &form, int m, int d)
{
    if (m == d || d == 0) return;
    const auto filhos = form.findChildren<QWidget *>();
    for (QWidget *w : filhos) {
        if (w->isWindow()) continue;
        escalafonte(*w, m, d);
        escalatamanhos(*w, m, d);
        const QRect g = w->geometry();
        w->setGeometry(proporcao(g.x(), m, d), proporcao(g.y(), m, d), proporcao(g.width(), m, d),
                       proporcao(g.height(), m, d));
    }
    escalafonte(form, m, d);
    escalatamanhos(form, m, d);
    form.resize(proporcao(form.size(), m, d));
}

// Keeps a control's rounded region in step with its size: the controls of our forms get
// their final size from their layouts only after the form has set up its corners.
class Arredondador : public QObject
{
public:
    Arredondador(QWidget &controle, int raio)
        : QObject(&controle)
        , m_raio(raio)
    {
        setObjectName(QStringLiteral("arredondacantos"));
        controle.installEventFilter(this);
        aplica(controle);
    }
    void setRaio(QWidget &controle, int raio)
    {
        m_raio = raio;
        aplica(controle);
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) aplica(*static_cast<QWidget *>(o));
        return QObject::eventFilter(o, e);
    }

private:
    void aplica(QWidget &w) const
    {
        QPainterPath caminho;
        caminho.addRoundedRect(QRectF(0, 0, w.width() + 1, w.height() + 1), m_raio, m_raio);
        w.setMask(QRegion(caminho.toFillPolygon().toPolygon()));
    }

    int m_raio;
};

struct ColunaAjuste
{
    QString titulo;
    int peso = 0;
};

// Sizes the columns: titles first, then the free width shared by weight.
std::vector<int> largurasajustadas(const QTableView &grade,
                                   const std::vector<ColunaAjuste> &colunas,
                                   bool linhas,
                                   bool indicador)
{
    const QFontMetrics fm(grade.font());
    const int n = int(colunas.size());
    std::vector<int> larguras;
    int totaltitulos = 0, totalpesos = 0;
    for (const auto &c : colunas) {
        larguras.push_back(fm.horizontalAdvance(c.titulo + "A"));
        totaltitulos += larguras.back();
        totalpesos += c.peso;
    }
    if (linhas) totaltitulos += n;
    if (indicador) totaltitulos += 11;
    const int livre = grade.contentsRect().width() - totaltitulos;
    for (int i = 0; i < n; ++i) {
        if (totalpesos != 0) {
            larguras[size_t(i)] += int(qint64(livre) * colunas[size_t(i)].peso / totalpesos);
        } else {
            larguras[size_t(i)] = (grade.width() - fm.horizontalAdvance("AAAAAA")) / n;
        }
        larguras[size_t(i)] = std::max(0, larguras[size_t(i)]);
    }
    return larguras;
}

void alargagrade(QTableView &grade)
{
    grade.resize(grade.width() + QFontMetrics(grade.font()).horizontalAdvance("AAAAAA"),
                 grade.height());
}

int pesotipo(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return 6;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return 7;
    default:
        return v.typeId() == qMetaTypeId<Money>() ? 6 : 0;
    }
}

int contadorponteiro = 0;
bool ponteiroescondido = false;

void aplicaponteiro()
{
    const bool esconder = contadorponteiro < 0;
    if (esconder == ponteiroescondido ||
        !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    ponteiroescondido = esconder;
    if (esconder) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

int sobeponteiro()
{
    ++contadorponteiro;
    aplicaponteiro();
    return contadorponteiro;
}

int desceponteiro()
{
    --contadorponteiro;
    aplicaponteiro();
    return contadorponteiro;
}

QSize tamanhotela()
{
    const QScreen *tela = QGuiApplication::primaryScreen();
    return tela ? tela->geometry().size() : QSize();
}

} // namespace

void ajustaescala(QWidget &form)
{
    ajustaescala(form, tamanhotela());
}

void ajustaescala(QWidget &form, const QSize &tela)
{
    try {
        // Forms here have no automatic scroll bars or design-time scaling to switch.
        // A form as wide as the screen was made for it.
        if (tela.width() == form.width()) return;
        Escala e = escala();
        // The two common laptop screens lose the height of the taskbar first.
        if (tela.height() == 720) {
            e.divisor = 120;
            form.resize(form.width(), form.height() - 120);
        }
        if (tela.height() == 768) {
            e.divisor = 115;
            form.resize(form.width(), form.height() - 100);
        }
        escalona(form, e.ajuste, e.divisor);
    } catch (...) {
    }
}

void centralizaform(QWidget &form)
{
    QList<QRect> monitores;
    for (const QScreen *s : QGuiApplication::screens())
        monitores.append(s->geometry());
    centralizaform(form, tamanhotela(), monitores);
}

void centralizaform(QWidget &form, const QSize &tela, const QList<QRect> &monitores)
{
    int esquerda = (tela.width() - form.width()) / 2;
    if (monitores.size() >= 2)
        esquerda = monitores.first().left() + (monitores.first().width() - form.width()) / 2;
    form.move(esquerda, (tela.height() - form.height()) / 2);
}

void arredondacantos(QWidget &controle, int raio)
{
    if (auto *a = controle.findChild<Arredondador *>(QStringLiteral("arredondacantos"),
                                                     Qt::FindDirectChildrenOnly)) {
        a->setRaio(controle, raio);
        return;
    }
    new Arredondador(controle, raio); // owned by the control
}

TButtonHoverHandler *configurabotoes(QWidget &form)
{
    auto *handler = new TButtonHoverHandler(&form);
    for (TSpeedButton *b : form.findChildren<TSpeedButton *>())
        handler->ConfigureSpeedButtonHover(b);
    return handler;
}

void ajustacolunasgrid(QTableView &grade)
{
    const QAbstractItemModel *m = grade.model();
    if (!m || m->columnCount() == 0) return;
    std::vector<ColunaAjuste> colunas;
    for (int c = 0; c < m->columnCount(); ++c) {
        ColunaAjuste col{m->headerData(c, Qt::Horizontal).toString(), 0};
        // The kind of the column is the kind of its first value; its size the longest text.
        int tamanho = 0;
        bool tipado = false, texto = true;
        for (int r = 0; r < m->rowCount(); ++r) {
            const QVariant v = m->data(m->index(r, c), Qt::EditRole);
            if (v.isNull()) continue;
            if (!tipado) {
                col.peso = pesotipo(v);
                texto = v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
                tipado = true;
            }
            tamanho = std::max(tamanho, int(m->data(m->index(r, c)).toString().size()));
        }
        col.peso += texto ? tamanho : 8;
        colunas.push_back(col);
    }
    const auto larguras =
        largurasajustadas(grade, colunas, grade.showGrid(), grade.verticalHeader()->isVisible());
    for (int c = 0; c < int(larguras.size()); ++c)
        grade.setColumnWidth(c, larguras[size_t(c)]);
    alargagrade(grade);
}

void ajustacolunasgrid3d(TEvDBGrid3D &grade)
{
    if (grade.colunaCount() == 0) return;
    std::vector<ColunaAjuste> colunas;
    for (const TEvColuna &c : grade.colunas()) {
        int peso = 0;
        switch (grade.tipoCampo(c.campo)) {
        case TEvDBGrid3D::TipoCampo::Decimal:
            peso = 6;
            break;
        case TEvDBGrid3D::TipoCampo::Data:
        case TEvDBGrid3D::TipoCampo::DataHora:
            peso = 7;
            break;
        default:
            break;
        }
        colunas.push_back({c.titulo, peso + grade.tamanhoCampo(c.campo)});
    }
    const auto larguras =
        largurasajustadas(grade, colunas, grade.linhasColunas(), grade.indicador());
    for (int c = 0; c < int(larguras.size()); ++c)
        grade.setLargura(c, larguras[size_t(c)]);
    alargagrade(grade);
}

void cursornofim(QLineEdit &edit)
{
    edit.setCursorPosition(int(edit.text().size()));
}

int indicecombo(const QComboBox &lista, const QString &texto)
{
    if (texto.isEmpty()) return -1;
    for (int i = 0; i < lista.count(); ++i)
        if (lista.itemText(i).contains(texto, Qt::CaseSensitive)) return i;
    return -1;
}

QIcon iconebusca()
{
    if (!geral || geral->caminho_find.isEmpty() || !existe(geral->caminho_find)) return {};
    return QIcon(caminho(geral->caminho_find));
}

bool maximizaem1024(QWidget &form, const QRect &tela)
{
    if (tela.width() != 1024) return false;
    form.setGeometry(tela);
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    return true;
}

void pintaselecao(QAbstractItemView &lista, const QColor &cor)
{
    QPalette p = lista.palette();
    for (auto grupo : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(grupo, QPalette::Highlight, cor);
        p.setColor(grupo, QPalette::HighlightedText, Qt::white);
    }
    lista.setPalette(p);
}

void sodigitos(QLineEdit &edit)
{
    edit.setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), &edit));
}

bool mostracursor(bool mostra)
{
    sobeponteiro();
    if (mostra) {
        while (contadorponteiro < 0)
            sobeponteiro();
        return contadorponteiro >= 0;
    }
    while (contadorponteiro >= 0)
        desceponteiro();
    return contadorponteiro < 0;
}

int contadorcursor()
{
    return contadorponteiro;
}

QColor cordesenho(int cor)
{
    return QColor(cor & 0xFF, (cor >> 8) & 0xFF, (cor >> 16) & 0xFF);
}

QFont fontetela(const QString &familia, int pixels, bool negrito)
{
    const QString f = familia.trimmed().toLower();
    QString nome = familia;
    bool semibold = false;
    if (f.startsWith("segoe ui")) {
        nome = QStringLiteral("Liberation Sans");
        semibold = f.contains("semibold");
    } else if (f == "arial" || f == "tahoma" || f == "ms sans serif") {
        nome = QStringLiteral("Liberation Sans");
    } else if (f == "verdana") {
        nome = QStringLiteral("DejaVu Sans");
    } else if (f == "courier new") {
        nome = QStringLiteral("Liberation Mono");
    } else if (f == "times new roman") {
        nome = QStringLiteral("Liberation Serif");
    }
    QFont fonte(nome);
    fonte.setPixelSize(std::max(1, pixels));
    fonte.setBold(negrito || semibold);
    return fonte;
}

QFont fontetela(int pixels, bool negrito)
{
    return fontetela(QStringLiteral("Segoe UI"), pixels, negrito);
}

QFormLayout *abaformulario(QTabWidget *abas, const QString &titulo, QWidget **pagina)
{
    auto *w = new QWidget;
    auto *f = new QFormLayout(w);
    abas->addTab(w, titulo);
    if (pagina) *pagina = w;
    return f;
}

QComboBox *
listaformulario(QFormLayout *f, const char *nome, const QString &rotulo, const QStringList &itens)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(nome));
    c->addItems(itens);
    f->addRow(rotulo, c);
    return c;
}
