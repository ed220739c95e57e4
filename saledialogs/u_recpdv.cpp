#include "u_recpdv.h"

#include "clientepdv.h"
#include "contasreceber.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/uconsulta.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "vendainterrompida.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

Tfrecpdv *frecpdv = nullptr;

namespace {

QString valor15(Money v)
{
    return direita(espacos(15) + v.format(2, true), 15);
}

} // namespace

Tfrecpdv::Tfrecpdv(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frecpdv"));
    setWindowTitle(QStringLiteral("Demonstrativo de parcelamento"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->addWidget(barratitulo(corpo, QStringLiteral("Demonstrativo de parcelamento")));
    titulo = new QLabel(corpo);
    titulo->setFont(fontetela(QStringLiteral("Segoe UI"), 22, true));
    raiz->addWidget(titulo);

    monta(corpo, raiz, QStringLiteral("Cliente (F2)"), 10, this, false);

    grade = new QTableWidget(maximoparcelas, 3, corpo);
    grade->setHorizontalHeaderLabels(
        {QStringLiteral("Nº Docto"), QStringLiteral("Dt.Vencto"), QStringLiteral("    Valor")});
    grade->verticalHeader()->hide();
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->installEventFilter(this);
    raiz->addWidget(grade, 1);

    auto *botoes = new QHBoxLayout;
    bconfirma = new QPushButton(QStringLiteral("<F5> &Confirma"), corpo);
    bsai = new QPushButton(QStringLiteral("<F6> Sair"), corpo);
    botoes->addWidget(bconfirma);
    botoes->addWidget(bsai);
    raiz->addLayout(botoes);
    connect(bconfirma, &QPushButton::clicked, this, &Tfrecpdv::bconfirmaClick);
    connect(bsai, &QPushButton::clicked, this, &Tfrecpdv::bsaiClick);
    resize(760, 560);
    // the keys act when they come up, typed in a field too
    soltasnoformulario(*this);
    frecpdv = this;
}

Tfrecpdv::~Tfrecpdv()
{
    if (frecpdv == this) frecpdv = nullptr;
}

void Tfrecpdv::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // once: a window shown again (restored) must not write its plan twice
    if (m_mostrado) return;
    m_mostrado = true;
    FormShow();
}

void Tfrecpdv::FormShow()
{
    limitedisponivel = geral->limitedocliente - geral->emaberto;
    jagravou = false;
    // A customer refused by the check leaves the code open to type another
    if (!tcliente->isZero()) {
        tclienteExit();
        if (!tcliente->isZero()) tcliente->setEnabled(false);
    }
    carrega();
    const QString documento = cnpjcpf->text().trimmed();
    if (!documento.isEmpty() && tcliente->isZero()) {
        try {
            Dataset &q = geral->sqldiversos;
            q.close();
            q.open(QStringLiteral("select codigo,enderecor,cidader,numeror,bairror from clientes "
                                  "where ") +
                   (sonumeros(documento).size() == 11 ? "cpf=" : "CNPJ=") +
                   quoted(cnpjcpf->text()));
            if (!q.isEmpty())
                tcliente->setValue(Money::fromUnits(q.fieldByName("codigo").asInteger()));
            q.close();
        } catch (const std::exception &) {
        }
        // found by the document, the customer still goes through the check a typed code
        // does: one barred from the till is refused and the code left open for another
        if (!tcliente->isZero()) tclienteExit();
    }
    if (!tcliente->isZero()) jagravou = gerasql();
    // Once the plan is written in a customer's name the code stays: another one typed after
    // it would go back to the sale while the titles keep the first.
    if (jagravou) tcliente->setEnabled(false);
    bconfirma->setFocus();
}

void Tfrecpdv::carrega()
{
    grade->clearContents();
    int n = 0;
    for (int i = 1; i <= maximoparcelas; ++i)
        if (!valor[i].trimmed().isEmpty()) ++n;
    for (int i = 1; i <= maximoparcelas; ++i) {
        if (valor[i].trimmed().isEmpty()) continue;
        grade->setItem(i - 1, 0, new QTableWidgetItem(docto[i] + "/" + QString::number(n)));
        grade->setItem(i - 1, 1, new QTableWidgetItem(vencto[i]));
        grade->setItem(i - 1, 2, new QTableWidgetItem(valor[i]));
    }
}

void Tfrecpdv::tclienteExit()
{
    if (m_verificando) return;
    m_verificando = true;
    struct Solta
    {
        bool &b;
        ~Solta() { b = false; }
    } solta{m_verificando};
    auto focacodigo = [this] {
        if (tcliente->isEnabled()) tcliente->setFocus();
    };
    m_aceito = Money();
    if (tcliente->isZero()) {
        aviso(QStringLiteral("Favor identificar o cliente"));
        tcliente->setEnabled(true);
        focacodigo();
        return;
    }
    Dataset &c = geral->clientclientes;
    try {
        c.close();
        c.open(selecionacliente + "codigo=" + tcliente->valorSql());
    } catch (const std::exception &e) {
        erro("Erro ao pesquisar cliente: " + textoerro(e));
        tcliente->limpa();
        focacodigo();
        return;
    }
    if (c.isEmpty()) {
        erro(QStringLiteral(
            "Cliente não está cadastrado, portanto não poderei gerar contas a receber"));
        tcliente->limpa();
        mostra(c, {});
        focacodigo();
        return;
    }
    if (clientedesativado(c)) {
        erro(textoclientedesativado(c));
        tcliente->limpa();
        esvazia();
        tcliente->setEnabled(true);
        focacodigo();
        return;
    }
    mostra(c, QStringLiteral(" nr. "));
    m_aceito = tcliente->value();
}

bool Tfrecpdv::gerasql()
{
    valorfaturado = Money();
    memoimpressao = {QStringLiteral("Demonstrativo de Títulos "), QStringLiteral(" ")};
    QList<int> linhas;
    for (int i = 0; i < grade->rowCount(); ++i) {
        const QTableWidgetItem *v = grade->item(i, 2);
        if (!v || v->text().trimmed().isEmpty()) continue;
        linhas << i;
        valorfaturado += valordagrade(v->text());
    }
    memoimpressao << "Valor Financiado: " + valorfaturado.format(2, true) << QStringLiteral(" ");
    // The plan and the till's flag in one block (the key of each row is the table's own
    // numbering, on both engines), so that a stop leaves the whole plan
    // under a number the recovery knows, or nothing
    if (tcliente->isZero()) tcliente->setValue(Money());
    const QString portador = quoted(esquerda(removeaspas(tnome->text()), 40));
    // A half-recorded sale the start could not remove is named by the flag this block
    // rewrites: it goes with this plan, or the plan is not written, since once no flag names it
    // no start would remove it and its receivables would stay for a sale never made.
    QStringList bloco;
    try {
        bloco = instrucoesvendaanterior(tnrovenda.toInt());
    } catch (const std::exception &e) {
        gravalog("Venda interrompida antes do contas a receber: " + textoerro(e));
        erro(QStringLiteral("Não consegui gravar o contas a receber"));
        return false;
    }
    QStringList demonstrativo;
    for (int i : linhas) {
        const QString documento = esquerda(removeaspas(grade->item(i, 0)->text().trimmed()), 20);
        const QDate vencimento = lerdata(grade->item(i, 1)->text());
        // a title due before its sale would be charged late on the day it is made
        if (!vencimento.isValid() || vencimento < geral->datahoje) {
            erro("Vencimento inválido na parcela " + documento + ": " +
                 grade->item(i, 1)->text().trimmed());
            return false;
        }
        const Money v = valordagrade(grade->item(i, 2)->text());
        bloco << "insert into receber(nro_venda,cliente,portador,nro_documento,tipo_doc,"
                 "vr_parcela,situacao,dt_lancamento,dt_emissao,dt_vencimento,valor_a_receber,"
                 "vr_descontado,codloja) values(" +
                     QString::number(tnrovenda.toInt()) + "," + tcliente->valorSql() + "," +
                     portador + "," + quoted(documento) + "," +
                     quoted(QStringLiteral("DUPLICATA")) + "," + valorsql(v) + "," +
                     quoted(QStringLiteral("EM ABERTO")) + "," + quoted(datasql(geral->datahoje)) +
                     "," + quoted(datasql(geral->datahoje)) + "," + quoted(datasql(vencimento)) +
                     "," + valorsql(v) + ",0," + QString::number(geral->codigogeraldaloja) + ");";
        demonstrativo << esquerda(QString::number(i + 1) + " ", 2) + espacos(4) +
                             esquerda(datadmy(vencimento) + "  ", 10) +
                             direita(espacos(19) + v.format(2, true), 12);
    }
    bloco << "update flags set numerovenda=" + quoted(QString::number(tnrovenda.toInt())) + ";";
    if (!gravacaodeblocosemaviso(bloco.join(u'\n'))) {
        erro(QStringLiteral("Não consegui gravar o contas a receber"));
        return false;
    }
    memoimpressao << demonstrativo;
    return true;
}

namespace {

// The paper on the NFC-e printer, printed again for as long as the printer refuses it and the
// operator asks: true once it printed. The titles are written already; only the paper waits.
bool imprimeinsistindo(const QString &papel, const QString &texto, const QString &impressora)
{
    for (;;) {
        QString falha;
        if (imprimetexto(true, texto, impressora, &falha) == 1) return true;
        if (!confirma(papel + " não foi impresso: " + falha +
                      "\rVerifique a impressora. Imprimir novamente?"))
            return false;
    }
}

} // namespace

void Tfrecpdv::imprimecomprovante()
{
    const QStringList demonstrativo = memoimpressao;
    QString endereco, cidade;
    try {
        const QString documento = cnpjcpf->text();
        Dataset &q = geral->sqldiversos;
        q.close();
        q.open(QStringLiteral("select codigo,enderecor,cidader,numeror,bairror from clientes "
                              "where ") +
               (sonumeros(documento).size() == 11 ? "cpf=" : "CNPJ=") + quoted(documento));
        if (!q.isEmpty()) {
            endereco = (q.fieldByName("enderecor").asString() + " nr " +
                        q.fieldByName("numeror").asString())
                           .trimmed();
            cidade = (q.fieldByName("cidader").asString() +
                      " bairro: " + q.fieldByName("bairror").asString())
                         .trimmed();
        }
        q.close();
    } catch (const std::exception &) {
    }
    memoimpressao << QStringLiteral("Reconheço que pagarei o(s) título(s) acima ")
                  << QStringLiteral("listado(s)  nos   seus   respectivos ")
                  << QStringLiteral("Vencimento(s)") << QStringLiteral(" ") << QStringLiteral(" ")
                  << QStringLiteral(" ")
                  << dadoloja(QStringLiteral("cidade")).trimmed() + " " + datadmy(geral->datahoje)
                  << QStringLiteral("X") << replica(40, QStringLiteral("-"))
                  << esquerda(tcliente->text() + " - " + tnome->text(), 40) << cnpjcpf->text()
                  << endereco << cidade;
    const QString impressora = param2(QStringLiteral("impressoranfce")).trimmed();
    if (imprimeinsistindo(QStringLiteral("O reconhecimento de dívida"),
                          memoimpressao.join(QStringLiteral("\r\n")), impressora))
        aviso(QStringLiteral(
            "Destaque a 1ª via e dê ao cliente pra assinatura e depois pressione enter"));
    memoimpressao = demonstrativo;
    if (geral->limitedocliente + geral->emaberto > Money()) {
        memoimpressao << QStringLiteral(" ") << QStringLiteral(" ");
        limitedisponivel = geral->limitedocliente - (geral->emaberto + valorfaturado);
        memoimpressao << QStringLiteral(" ")
                      << "(+) Limite de crédito: " + valor15(geral->limitedocliente)
                      << "(-) total em aberto..: " + valor15(geral->emaberto + valorfaturado)
                      << "(=) Limite disponível: " + valor15(limitedisponivel);
        for (int i = 0; i < 7; ++i)
            memoimpressao << QStringLiteral(" ");
    }
    memorecebernaofiscal =
        QStringList{esquerda(dadoloja(QStringLiteral("nome")), 40),
                    "Fone: " + dadoloja(QStringLiteral("fone")), replica(40, QStringLiteral("-"))} +
        memoimpressao;
    (void)imprimeinsistindo(QStringLiteral("O demonstrativo dos títulos"),
                            memorecebernaofiscal.join(QStringLiteral("\r\n")), impressora);
}

// ---- the customer lookup ----

void Tfrecpdv::bpesquisarClick()
{
    instrucaobase = consultaclientes;
    instrucaoconsulta = consultaclientes + nenhumcliente;
    try {
        Tfconsulta &c = novaconsulta(this);
        c.consultaclientes = true;
        mostracursor(true);
        mostrasemesperar(c);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !"));
    }
    movimentacao = QStringLiteral("CONSULTA_CLIENTES");
}

void Tfrecpdv::FormActivate()
{
    if (tcliente->isEnabled() && tcliente->isZero()) tcliente->setFocus();
    if (movimentacao != QLatin1String("CONSULTA_CLIENTES") || retornoconsulta.trimmed().isEmpty())
        return;
    movimentacao.clear();
    tcliente->setValue(Money::fromUnits(retornoconsulta.trimmed().toLongLong()));
    retornoconsulta.clear();
    // as if typed: Enter takes the code
    tclienteExit();
}

void Tfrecpdv::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// ---- closing ----

bool Tfrecpdv::fecha()
{
    if (tcliente->isZero()) {
        erro(QStringLiteral("Para fechar é preciso informar o cliente"));
        if (tcliente->isEnabled()) tcliente->setFocus();
        return false;
    }
    // A code typed and closed on at once (F5 or F6 in the field itself) has not been through
    // the field's check yet: it goes through it here, before the plan is written for it, and
    // one refused keeps the dialog open with the check's own message.
    if (tcliente->value() != m_aceito) tclienteExit();
    return !tcliente->isZero() && tcliente->value() == m_aceito;
}

void Tfrecpdv::bconfirmaClick()
{
    done(QDialog::Accepted);
}

void Tfrecpdv::bsaiClick()
{
    done(QDialog::Rejected);
}

void Tfrecpdv::reject()
{
    // no way out but F5 and F6
}

void Tfrecpdv::done(int resultado)
{
    // a dialog closed before it ever showed has its grid loaded and its customer checked now
    if (!m_mostrado) {
        m_mostrado = true;
        FormShow();
    }
    // every way out: a customer named, and checked before anything is written for it
    if (!fecha()) return;
    // the plan goes in once: at show time when the customer was known, else now
    if (!jagravou) jagravou = gerasql();
    if (imprimerecibocontas && jagravou) imprimecomprovante();
    if (frecpdv == this) frecpdv = nullptr;
    QDialog::done(resultado);
}

void Tfrecpdv::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F5) {
        bconfirmaClick();
        return;
    }
    if (e->key() == Qt::Key_F6) {
        bsaiClick();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

bool Tfrecpdv::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == tcliente && evento->type() == QEvent::FocusOut) {
        if (!tcliente->isZero() || isActiveWindow()) tclienteExit();
    }
    if (evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
        if (objeto == tcliente && tecla == Qt::Key_F2) {
            bpesquisarClick();
            return true;
        }
        if (objeto == tcliente && enter) {
            tclienteExit();
            if (!tcliente->isZero()) bconfirma->setFocus();
            return true;
        }
        if (objeto == grade && enter && tcliente->isEnabled()) {
            tcliente->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}
