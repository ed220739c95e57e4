#pragma once

#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The page reports: a layout made in code (bands of controls over the rows of a data
// source), turned into pages of drawing operations, and those pages written to a PDF file,
// sent to a printer or shown in a preview window.
//
// Positions and sizes are in millimetres from the top left corner of the printable area (the
// page within its margins); a band's controls are placed from the band's top.
//
// Amounts travel as whole ten-thousandths (1,50 is 15000): the engine sums and formats them
// without ever holding a fraction in a floating-point number.
namespace relatorio {

// The rows a report prints. A field that a row lacks reads as empty.
class FonteDados
{
public:
    virtual ~FonteDados() = default;
    virtual int linhas() const = 0;
    // The field of row `linha` as text, as it reads without a mask.
    virtual QString texto(int linha, const QString &campo) const = 0;
    // The field as an amount in ten-thousandths; nothing when it is not a number.
    virtual std::optional<qint64> numero(int linha, const QString &campo) const = 0;
};

// A fixed table of rows, for reports built from values at hand and for the tests.
class FonteTabela : public FonteDados
{
public:
    FonteTabela(QStringList campos, std::vector<QVariantList> linhas);
    int linhas() const override { return int(m_linhas.size()); }
    QString texto(int linha, const QString &campo) const override;
    std::optional<qint64> numero(int linha, const QString &campo) const override;

private:
    QStringList m_campos;
    std::vector<QVariantList> m_linhas;
};

// "##,##0.00": the amount with the mask's decimals (half away from zero), its thousands
// separated by dots when the mask has a comma, a comma before the decimals. A "#" after the
// point is a decimal shown only when it is not a trailing zero: "0.00##" writes 3 as 3,00 and
// 0,355 as 0,355.
QString aplicamascara(qint64 decimilesimos, const QString &mascara);

enum class Sistema { Data, Hora, DataCompleta, Pagina };
enum class Agregado { Soma, Conta };
enum class Escopo { Relatorio, Grupo };

// One control of a band.
struct Controle
{
    enum class Tipo { Rotulo, Campo, Resultado, Sistema, Memo, Regua, CodigoBarras, Imagem };
    Tipo tipo = Tipo::Rotulo;
    QString nome;    // to find it from a handler
    QRectF caixa;    // mm, from the band's top
    QString texto;   // label and memo text; prefix of a system field
    QString campo;   // data field; a Resultado may give an expression "a-b" of two fields
    QString mascara; // "##,##0.00" for amounts
    Agregado agregado = Agregado::Soma;
    Escopo escopo = Escopo::Relatorio;
    Sistema sistema = Sistema::Data;
    QFont fonte = QFont(QStringLiteral("DejaVu Sans"), 8);
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    bool visivel = true;
    bool cresce = false; // a memo or field whose text wraps and makes its band taller
    QImage imagem;       // an Imagem control's picture, drawn to fill its box
};

struct Banda
{
    enum class Tipo {
        Titulo,
        CabecalhoPagina,
        CabecalhoColuna,
        CabecalhoGrupo,
        Detalhe,
        RodapeGrupo,
        Resumo,
        RodapePagina
    };
    Tipo tipo = Tipo::Detalhe;
    double altura = 5; // mm
    std::vector<Controle> controles;
    QString campogrupo; // group bands: the field whose change starts a new group
    bool visivel = true;
    // Runs just before the band is placed; it may change captions and visibility.
    std::function<void(Banda &)> antesimprimir;

    Controle *controle(const QString &nome);
};

// One drawing operation of a page.
struct Operacao
{
    enum class Tipo { Texto, Linha, Imagem };
    Tipo tipo = Tipo::Texto;
    QRectF caixa; // mm on the page (the margins included)
    QString texto;
    QFont fonte;
    Qt::Alignment alinhamento;
    bool quebra = false; // the text wraps inside its box
    QImage imagem;
};

struct Pagina
{
    std::vector<Operacao> operacoes;
    // The texts of the page, top to bottom, for checks.
    QStringList textos() const;
    // The texts that would be drawn under or over another control of the page (a picture, a
    // rule, another text), each as "text | the other": a layout's texts stand clear.
    QStringList sobreposicoes() const;
};

class Relatorio
{
public:
    QString titulo; // print job and preview caption
    QPageSize papel = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientacao = QPageLayout::Portrait;
    QMarginsF margens = QMarginsF(10, 10, 10, 10); // mm
    std::vector<Banda> bandas;                     // in the order they print
    std::shared_ptr<FonteDados> dados;
    // Runs for each row before its detail band.
    std::function<void(int linha)> porregistro;

    Banda *banda(Banda::Tipo tipo);
    Controle *controle(const QString &nome);

    // The pages of the layout over the rows.
    std::vector<Pagina> pagina();
    // The value of a result control as last computed (its sum or count so far).
    qint64 resultado(const QString &nome) const;

    // The pages written as a PDF file; false with the reason in `erro`.
    bool salvapdf(const QString &arquivo, QString *erro = nullptr);
    // Sent to the printer (its current set-up), `copias` copies.
    bool imprime(QPrinter &impressora, int copias);
    // A modal preview: pages, zoom, print and save as PDF. `mostra` shows the window modally
    // (exec() when not given) and gives its result.
    void previa(QWidget *pai = nullptr, const std::function<int(QDialog &)> &mostra = {});

    // The pages drawn on a paint device whose page matches the report's.
    static void
    desenha(const std::vector<Pagina> &paginas, QPagedPaintDevice &dispositivo, int copias = 1);
    static void desenhapagina(const Pagina &pagina, QPainter &p, double pontospormm);

private:
    std::map<QString, qint64> m_resultados;
};

// A Code 39 barcode (or another symbology of the library, by its number) as a picture.
QImage codigodebarras(const QString &dados, int simbologia = 8 /* Code 39 */);

// How the preview's "Imprimir" prints: the till sends the pages to the printer its reports go
// to (the one chosen last), as the report's own print does. Until one is set, the system's
// default printer.
using ImpressaoPrevia = std::function<void(Relatorio &)>;
void defineimpressaoprevia(ImpressaoPrevia imprime);

} // namespace relatorio
