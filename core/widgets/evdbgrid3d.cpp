/*
 * Copies a dataset's rows into a table model and keeps the view's current line and the dataset's
 * current row in step. atualiza() notes the dataset's position, reloads the copy, settles the
 * columns and then selects the line; a change of line comes back through linhaMudou(), which moves
 * the dataset. Painting and measuring read the copy, so they leave the dataset where it is. The
 * column list lives in the grid and the model reads it from there, so replacing the list calls for
 * colunasMudaram() and then aplicaLarguras().
 */
#include "evdbgrid3d.h"

#include "entrada.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

// The loop stops at the shorter of the two lists, so no value is read past the end. A match
// carries the dataset's own spelling of the name; a miss carries the name asked for and a null
// value.
Campo TEvLinhaGrade::campo(const QString &nome) const
{
    for (int i = 0; i < m_campos.size() && i < int(m_valores.size()); ++i)
        if (m_campos[i].compare(nome, Qt::CaseInsensitive) == 0)
            return Campo(m_campos[i], m_valores[size_t(i)]);
    return Campo(nome, QVariant());
}

// The lines as the grid last read them from the dataset. Reading a row of a Dataset means
// making it the current row, so the grid copies the rows once per atualiza() and leaves the
// dataset where it was; the dataset's current row then follows the selection.
class TEvDBGrid3D::Modelo : public QAbstractTableModel
{
public:
    explicit Modelo(TEvDBGrid3D *grade)
        : QAbstractTableModel(grade)
        , m_grade(grade)
    {}

    void carrega(Dataset *dados)
    {
        // A reset makes the view drop its current index, so atualiza() has to select a line again
        // afterwards. With a null or closed dataset both lists stay empty and the grid has no
        // lines.
        beginResetModel();
        m_campos.clear();
        m_linhas.clear();
        if (dados && dados->active()) {
            m_campos = dados->fieldNames();
            copiaLinhas(*dados);
        }
        endResetModel();
    }
    // Called after m_colunas has changed: the reset makes the header ask for columnCount() again.
    // It also drops the current index, which is why atualiza() selects the line last.
    void colunasMudaram()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex &pai = {}) const override
    {
        // A valid parent is a cell, and the cells of a table have no children.
        return pai.isValid() ? 0 : int(m_linhas.size());
    }
    int columnCount(const QModelIndex &pai = {}) const override
    {
        return pai.isValid() ? 0 : m_grade->colunaCount();
    }

    // The stored value before formatting. An unknown field or a line out of range gives an empty
    // variant, so a column that setColunas() named without a matching field paints blank.
    QVariant bruto(int linha, const QString &campo) const
    {
        const int c = indiceCampo(campo);
        if (c < 0 || linha < 0 || linha >= int(m_linhas.size())) return {};
        return m_linhas[size_t(linha)][size_t(c)];
    }
    int indiceCampo(const QString &campo) const
    {
        for (int i = 0; i < m_campos.size(); ++i)
            if (m_campos[i].compare(campo, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    const QStringList &campos() const { return m_campos; }
    const std::vector<std::vector<QVariant>> &linhas() const { return m_linhas; }

    QVariant data(const QModelIndex &i, int papel) const override
    {
        if (!i.isValid()) return {};
        const TEvColuna &col = m_grade->m_colunas.at(size_t(i.column()));
        const QVariant v = bruto(i.row(), col.campo);
        switch (papel) {
        case Qt::DisplayRole:
            return exibe(v, col.decimais);
        case Qt::EditRole:
            return v;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alinhamento(col, v));
        case Qt::ForegroundRole:
        case Qt::BackgroundRole:
        case Qt::FontRole: {
            // Without a hook, the empty variant leaves the cell with the view's own colours and
            // font.
            if (!m_grade->m_colorir) return {};
            TEvCorCelula cor;
            // The hook runs once for each of the three roles, with a fresh cor each time, so it
            // must give the same answer for the same cell. The row object only refers to the
            // model's lists and must not be kept after the call: the next carrega() clears them.
            m_grade->m_colorir(TEvLinhaGrade(m_campos, m_linhas[size_t(i.row())], i.row()),
                               col.campo, cor);
            if (papel == Qt::ForegroundRole && cor.texto.isValid()) return cor.texto;
            if (papel == Qt::BackgroundRole && cor.fundo.isValid()) return cor.fundo;
            if (papel == Qt::FontRole && cor.negrito) {
                QFont f = m_grade->font();
                f.setBold(true);
                return f;
            }
            return {};
        }
        default:
            return {};
        }
    }

    QVariant headerData(int secao, Qt::Orientation o, int papel) const override
    {
        if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao < m_grade->colunaCount())
            return m_grade->m_colunas.at(size_t(secao)).titulo;
        // An empty text replaces the row number the base class would give, so the indicator column
        // stays blank.
        if (o == Qt::Vertical && papel == Qt::DisplayRole) return QString();
        return QAbstractTableModel::headerData(secao, o, papel);
    }

    // The text of a cell. With decimais at -1, a double of 1234.5 reads "1.234,50"; with 0 or
    // more, that many decimals are used.
    static QString exibe(const QVariant &v, int decimais)
    {
        if (v.isNull()) return {};
        const int casas = decimais < 0 ? 2 : decimais;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return Money::fromDouble(v.toDouble()).format(casas, true);
        default:
            // The type id of Money is assigned at run time, so it cannot be a case label and is
            // compared here.
            if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().format(casas, true);
            // A server may give a decimal column as its text ("20.0000").
            if (decimais >= 0 && v.typeId() == QMetaType::QString)
                if (const auto valor = Money::parse(v.toString()))
                    return valor->format(casas, true);
            return Campo(QString(), v).asString();
        }
    }

private:
    // The default alignment counts as no choice: numbers then go to the right and other values
    // stay left. Any other alignment is used as given. The value's type decides, so an amount that
    // arrives as text stays left.
    static Qt::Alignment alinhamento(const TEvColuna &col, const QVariant &v)
    {
        if (col.alinhamento != (Qt::AlignLeft | Qt::AlignVCenter)) return col.alinhamento;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return Qt::AlignRight | Qt::AlignVCenter;
        default:
            if (v.typeId() == qMetaTypeId<Money>()) return Qt::AlignRight | Qt::AlignVCenter;
            return col.alinhamento;
        }
    }

    void copiaLinhas(Dataset &dados)
    {
        // In any state but Navegando the rows are not walked, and the grid shows columns without
        // lines.
        if (dados.estado() != Dataset::Estado::Navegando || dados.isEmpty()) return;
        // recNo() counts from 1 and moveTo() from 0: a dataset at recNo() 3 is put back with
        // moveTo(2). Both the row and eof() must be read before the walk, which changes them.
        const int atual = dados.recNo() - 1;
        const bool fim = dados.eof();
        m_linhas.reserve(size_t(dados.recordCount()));
        for (int r = 0; r < dados.recordCount(); ++r) {
            dados.moveTo(r);
            std::vector<QVariant> linha;
            linha.reserve(size_t(m_campos.size()));
            // One value per field, in the order of m_campos: bruto() and tamanhoCampo() index the
            // row by the field's position without checking its length.
            for (int c = 0; c < m_campos.size(); ++c)
                linha.push_back(dados.field(c).valor());
            m_linhas.push_back(std::move(linha));
        }
        dados.moveTo(atual);
        // Putting the row back is not enough for a dataset that stood at its end, so it is stepped
        // on once more.
        if (fim) dados.next();
    }

    TEvDBGrid3D *m_grade;
    QStringList m_campos;
    std::vector<std::vector<QVariant>> m_linhas;
};

TEvDBGrid3D::TEvDBGrid3D(QWidget *parent)
    : QTableView(parent)
    , m_modelo(new Modelo(this))
{
    // Must come before the connection to selectionModel() below, because setModel() gives the view
    // a new selection model.
    setModel(m_modelo);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setWordWrap(false);
    // Tab leaves the grid for the next field instead of walking through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumWidth(11);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int secao) {
        if (secao >= 0 && secao < colunaCount()) emit tituloClicado(m_colunas[size_t(secao)].campo);
    });
    // Both a drag by the operator and the grid's own setColumnWidth() end here, so m_colunas holds
    // the width in use and aplicaLarguras() can apply it again after a reset.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int secao, int, int nova) {
                if (secao >= 0 && secao < colunaCount()) m_colunas[size_t(secao)].largura = nova;
            });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) { linhaMudou(atual); });
}

TEvDBGrid3D::~TEvDBGrid3D() = default;

// The pointer is kept but not owned: the dataset must live for as long as it is set here.
void TEvDBGrid3D::setDataset(Dataset *dados)
{
    m_dados = dados;
    atualiza();
}

void TEvDBGrid3D::atualiza()
{
    // The rows are copied first so that the current row is known before the selection moves.
    const int atual =
        m_dados && m_dados->active() && !m_dados->isEmpty() ? m_dados->recNo() - 1 : -1;
    m_modelo->carrega(m_dados);
    const QStringList campos = m_modelo->campos();
    if (m_colunasDoChamador) {
        // A closed dataset has no fields to judge by: the caller's columns wait for the next.
        if (!campos.isEmpty())
            std::erase_if(m_colunas, [&](const TEvColuna &c) {
                // A column dropped here does not return when a later dataset has the field again;
                // the caller has to define it anew.
                return !campos.contains(c.campo, Qt::CaseInsensitive);
            });
    } else {
        // Made again on every call, so captions and widths changed since the last one go back to
        // the field name and 64 pixels.
        m_colunas.clear();
        for (const QString &campo : campos)
            m_colunas.push_back({campo, campo, 64});
    }
    m_modelo->colunasMudaram();
    aplicaLarguras();
    // Selecting the line calls linhaMudou(), which moves the dataset to the row it already stands
    // on. A closed or empty dataset gave -1 and selects nothing.
    if (atual >= 0) setLinhaAtual(atual);
}

// From here on the columns are the caller's, even if the list is empty: atualiza() then only
// removes columns and makes none from the fields.
void TEvDBGrid3D::setColunas(std::vector<TEvColuna> colunas)
{
    m_colunas = std::move(colunas);
    m_colunasDoChamador = true;
    m_modelo->colunasMudaram();
    aplicaLarguras();
}

int TEvDBGrid3D::indiceColuna(const QString &campo) const
{
    for (size_t i = 0; i < m_colunas.size(); ++i)
        if (m_colunas[i].campo.compare(campo, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void TEvDBGrid3D::setTitulo(const QString &campo, const QString &titulo)
{
    const int i = indiceColuna(campo);
    if (i < 0) return;
    m_colunas[size_t(i)].titulo = titulo;
    // Only the caption is announced, without a reset, so the selection stays.
    m_modelo->headerDataChanged(Qt::Horizontal, i, i);
}

int TEvDBGrid3D::largura(int coluna) const
{
    if (coluna < 0 || coluna >= colunaCount()) return 0;
    return m_colunas[size_t(coluna)].largura;
}

void TEvDBGrid3D::setLargura(int coluna, int pixels)
{
    if (coluna < 0 || coluna >= colunaCount()) return;
    m_colunas[size_t(coluna)].largura = std::max(0, pixels);
    setColumnWidth(coluna, m_colunas[size_t(coluna)].largura);
}

void TEvDBGrid3D::aplicaLarguras()
{
    for (int i = 0; i < colunaCount(); ++i) {
        setColumnWidth(i, m_colunas[size_t(i)].largura);
        setColumnHidden(i, !m_colunas[size_t(i)].visivel);
    }
}

// The first value that is not null decides: null, null, 12 gives Numero. An unknown field, an
// empty grid or a field with only nulls counts as Texto, and so does an amount that arrives as
// text.
TEvDBGrid3D::TipoCampo TEvDBGrid3D::tipoCampo(const QString &campo) const
{
    for (const auto &linha : m_modelo->linhas()) {
        const int c = m_modelo->indiceCampo(campo);
        if (c < 0) break;
        const QVariant &v = linha[size_t(c)];
        if (v.isNull()) continue;
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            return TipoCampo::Decimal;
        case QMetaType::QDate:
            return TipoCampo::Data;
        case QMetaType::QDateTime:
        case QMetaType::QTime:
            return TipoCampo::DataHora;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
            return TipoCampo::Numero;
        default:
            if (v.typeId() == qMetaTypeId<Money>()) return TipoCampo::Decimal;
            return TipoCampo::Texto;
        }
    }
    return TipoCampo::Texto;
}

int TEvDBGrid3D::tamanhoCampo(const QString &campo) const
{
    if (tipoCampo(campo) != TipoCampo::Texto) return 8;
    const int c = m_modelo->indiceCampo(campo);
    if (c < 0) return 0;
    int maior = 0;
    // Measures the plain text of the values, not the formatted text of exibe(), and leaves the
    // caption out: "ANA" and "MARIA" give 5.
    for (const auto &linha : m_modelo->linhas())
        maior = std::max(maior, int(Campo(QString(), linha[size_t(c)]).asString().size()));
    return maior;
}

bool TEvDBGrid3D::indicador() const
{
    return verticalHeader()->isVisible();
}

void TEvDBGrid3D::setIndicador(bool mostra)
{
    verticalHeader()->setVisible(mostra);
}

int TEvDBGrid3D::alturaLinha() const
{
    return verticalHeader()->defaultSectionSize();
}

void TEvDBGrid3D::setAlturaLinha(int pixels)
{
    verticalHeader()->setDefaultSectionSize(pixels);
}

void TEvDBGrid3D::setColorir(Colorir colorir)
{
    m_colorir = std::move(colorir);
    // The cells are painted on the viewport, so that is what must be updated. An empty function
    // removes the colouring.
    viewport()->update();
}

int TEvDBGrid3D::linhaAtual() const
{
    return m_modelo->rowCount() ? std::max(0, currentIndex().row()) : -1;
}

void TEvDBGrid3D::setLinhaAtual(int linha)
{
    if (linha < 0 || linha >= m_modelo->rowCount()) return;
    // Keeps the current column, so changing the line does not send the view back to the first one.
    const int coluna = std::max(0, currentIndex().column());
    setCurrentIndex(m_modelo->index(linha, coluna));
}

void TEvDBGrid3D::linhaMudou(const QModelIndex &atual)
{
    if (m_dados && atual.isValid() && m_dados->estado() == Dataset::Estado::Navegando &&
        atual.row() < m_dados->recordCount())
        m_dados->moveTo(atual.row());
}

void TEvDBGrid3D::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A scanner's code chooses no row: its Enter is dropped.
        if (tecladerajada()) {
            e->accept();
            return;
        }
        emit enter();
        // Key events start out accepted; ignoring this one lets it go on to the parent after the
        // signal.
        e->ignore();
        return;
    case Qt::Key_Escape:
        emit esc();
        e->ignore();
        return;
    case Qt::Key_Delete:
        if (e->modifiers() & Qt::ControlModifier) {
            // Accepted without reaching the base class or the form. Delete without Ctrl takes the
            // usual path below.
            e->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(e);
}

void TEvDBGrid3D::mouseDoubleClickEvent(QMouseEvent *e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() != Qt::LeftButton) return;
    QKeyEvent enterTecla(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Sent as a real event rather than by emitting enter(), so the form receives the key as well.
    // sendEvent() returns only after delivery, so the event can live on the stack.
    QCoreApplication::sendEvent(this, &enterTecla);
}
