/*
 * The till's function menu: a numbered list, a field for the number and the code that runs the
 * choice. Confirming goes through bokClick, which checks availability, authorisation, title and
 * confirmation, and then executa, which opens the form or starts the job. The larger jobs done
 * here are sending contingency notes, cancelling the last CF-e and importing tables from the
 * server. An import goes from importacao to capturadadosjson, which picks paged requests, one
 * whole request or a direct query. The API routes share geral->objConsultaSQL for the rows of an
 * answer, so those have to be used or copied before the next request.
 */
#include "uuntef.h"

#include "core/apis.h"
#include "core/cadastro.h"
#include "core/conexao.h"
#include "core/dialogos.h"
#include "core/dispositivos.h"
#include "core/entrada.h"
#include "core/erros.h"
#include "core/filas.h"
#include "core/formularioinicial.h"
#include "core/gravacao.h"
#include "core/layout.h"
#include "core/logs.h"
#include "core/mensagens.h"
#include "core/modal.h"
#include "core/parametros.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/u_valida.h"
#include "core/uaguarde.h"
#include "core/ugeral.h"
#include "core/widgets/evnumedit.h"
#include "core/widgets/speedbutton.h"
#include "fiscal/ecf/rotinasecf.h"
#include "fiscal/files/arquivosfiscais.h"
#include "fiscal/nfce/arquivospendentes.h"
#include "fiscal/nfce/ugeranfce.h"
#include "fiscal/sat/uconfsat.h"
#include "fiscal/sat/updvsat.h"
#include "fiscal/store/uloja.h"
#include "payments/tefdiscado.h"
#include "payments/uprocessatef.h"
#include "payments/utef.h"
#include "payments/uuntefd.h"
#include "saledialogs/cancelamentovenda.h"
#include "saledialogs/ubaixarecpdv.h"
#include "saledialogs/ucrcliente.h"
#include "schema/urepara.h"
#include "stock/utroca.h"
#include "u_relv18.h"
#include "ubalanca.h"
#include "ucaixa.h"
#include "uexpcampos.h"
#include "uparam.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QTime>
#include <memory>

// Points to the menu that was built last and is cleared by that menu's destructor, so it can be
// null and has to be tested before use.
Tfuntef *funtef = nullptr;

namespace {

const QColor amarelo(255, 255, 128);

// The position in this list is the function's number, and the constructor runs through exactly 26
// entries. A function keeps its place even when it is out of use, as 16 and 24 do; removing an
// entry would shift the labels away from the cases of executa.
const char *const legendas[26] = {
    "00) Sair deste módulo",
    "01) Cancelar último cupom ",
    "02) Fechamento de caixa",
    "03) Imprime Fechamento de caixa",
    "04) Configurador SAT",
    "05) Cadastro do seu estabelecimento",
    "06) Baixa de títulos a receber",
    "07) Troca de produtos",
    "08) Envia as NFC-e(s) em Contigência",
    "09) Imprimir contas a receber do cliente",
    "10) Parâmetros do Sistema",
    "11) Administração TEF Discado",
    "12) Administração TEF Dedicado ",
    "13) Abre gaveta Eletrônica",
    "14) Configura Balança Eletrônica",
    "15) Construtor de relatórios",
    "16) ...",
    "17) Importar tabelas do servidor",
    "18) Suprimento/Sangria no caixa",
    "19) Importar Estoque do Servidor",
    "20) Importar Usuários do Servidor",
    "21) Importar formas de pagamento",
    "22) Atualizar os preços ",
    "23) Importar tabela de clientes",
    "24) ...",
    "25) Repara Dados",
};

// The tables imported in pages of 100 rows, always through the API.
const QStringList paginadas = {"produtos", "estoque", "grade", "prodprod", "clientes"};

// The same list goes into the query sent to the server and into the empty select on the local
// table that insercoesjson receives, so a column added here must exist on both sides.
const QString listaprodutos = QStringLiteral(
    "prvendapdv,dtfimpromocao,dtiniciopromocao,vrpromocao,horainicio,horafim,qtpedido,qtreserva,"
    "foto,marca,com_produto,conversao_preco,conversao_estoque,prcusto,prvenda,pesobruto,"
    "pesoliquido,estoque,margemlucro,descontomaximo,endereco_produto,data_validade,"
    "aliquota_icms_entrada,reducao_base,ipi,icms_saida,pis_cofins,outros_fixos,lucro_desejado,"
    "ultimacompra,ultimavenda,dt_cadastro,margem_revenda,preco_revenda,custo_notafiscal,iss,"
    "frete,dtreajuste,percreajuste,perpis,percofins,mvasubstituicao,descontofixo,"
    "precovendaanterior,reducaoforaestado,valorfixobasedecalculo,aliquotacredito,altura,largura,"
    "comprimento,aliquotadapauta,valordapauta,aliquotaentradapis,aliquotaentradacofins,outros,"
    "custofixoentrada,custofixoentradadentroestado,preducaoiss,qtdepromocaoatacado,aliquotaibpt,"
    "codigoanp,margempromocao,retencaoinss,retencaoir,retencaocsll,retencaoissqn,retencaopis,"
    "retencaocofins,embalagemdevenda,embalagemdecompra,quantidadepromocao,codigobalanca,secao,"
    "grupo,subgrupo,fornecedor,codigoncm,pis,cofins,basesimplesnacional,situacao_tributariaipi,"
    "dtmudouprecovenda,codgenero,situacao_tributariaiss,modalidadebasedecalculo,ndiasvalidade,"
    "funcaodentroestado,funcaoforaestado,cstentradapis,cstentradacofins,tabelabcpis,"
    "tabelabccofins,md5,principioativo,codabcfarma,dtvigencia,fichatecnica,tipo,anvisa,lote,"
    "descricaoabv,descricao,descricaonf,referencia,situacao_fiscal,garantia,codigo_barra,"
    "codigodalistadoservico,complemento,aplicacao,tributacao_ecf,digitanserie,capturabalanca,"
    "permitefracao,permitedesconto,codigo,unidade,unidade_conversao,origem_mercadoria,"
    "nr_fabricante,digita_qtde,alterapreco,baixaestoque,produto_servico,sainatabela,"
    "situacao_tributaria,arredonda,cfop,abredesconto,codigoenquadramentoipi,ativo,alteracusto,"
    "csosn,cfopentrada,abretelaicm,cstentrada,tabelatipocreditopis,tabelatipocreditocofins,"
    "tipocsosn900,tipomedicacao,med_ctr,med_negpos,abatemateriais,pis435,cofins435,"
    "bcretencaoinss,bcretencaoir,cfopforaestado,controlemesas,reducao_basest,"
    "aliquotaibptimportacao,aliquotaibptestadual,aliquotaibptmunicipal,"
    "indicadorexigibilidadeiss,cest,indicadorincentivofiscaliss,pfundocombatepobreza,"
    "tarjamedicacao,abatematerialinss,abatematerialiss,acrescimodepoisdareducao,"
    "baixacomposicaonavenda,descricaoanp,abreveiculos,capturaquantidadebalanca,pglp,pgn,pgni,"
    "vpart,utrib,qtrib,cbenef,aliquotaicmdesoneracao,motivoicmdesoneracao,perdiferimento,"
    "dtfabricacao,adRemICMSRet,catimposto");

const QString sqlvendedor = QStringLiteral(
    "select codigo,nome,permitef11,fone_contato,celular,email,desconto_autorizado,senha,titulo,"
    "margemminima,servidor,usuario,porta,senhaemail,tipo,codigotabela,permitecancelamento,"
    "codigoidentificacao,usuario_parametro,liberavenda_estoqueinsuficiente from vendedor ");

// Just the stock is narrowed to this store. The condition begins with its own "where", so nothing
// that adds another one may be appended after it: importainteira does append one, and estoque
// keeps clear of it by being in the paged list.
QString filtroloja(const QString &tabela)
{
    return tabela == QLatin1String("estoque")
               ? " where codloja=" + QString::number(geral->codigogeraldaloja)
               : QString();
}

// The products use the fixed list above; for the other tables the columns are asked of
// campostabela, so they follow the table's definition.
QString listacolunas(const QString &tabela)
{
    if (tabela == QLatin1String("produtos")) return listaprodutos;
    return campostabela(tabela, {}, {}, QStringLiteral("SIM")).toUpper();
}

// A fresh wait window, the shared one going first.
std::unique_ptr<Taguarde> novaespera(const QString &texto)
{
    // The shared window is deleted before the new one is made, so two waits do not stand on the
    // screen together. The caller owns the result, and the window goes away when the caller's
    // block ends, by a return or by an exception.
    if (aguarde) delete aguarde.data();
    auto janela = std::make_unique<Taguarde>();
    janela->label1->setText(texto);
    janela->show();
    janela->setTexto(texto);
    return janela;
}

// The rows of a server query as a JSON array of objects, as the API would send them.
nlohmann::ordered_json linhasjson(Dataset &d)
{
    nlohmann::ordered_json linhas = nlohmann::ordered_json::array();
    // A null stays a JSON null rather than turning into empty text, and dates are written year
    // first, independent of the machine's regional settings. The remaining types travel as text.
    for (d.first(); !d.eof(); d.next()) {
        nlohmann::ordered_json linha = nlohmann::ordered_json::object();
        for (const QString &c : d.fieldNames()) {
            const Campo v = d.fieldByName(c);
            if (v.isNull())
                linha[c.toStdString()] = nullptr;
            else if (v.valor().typeId() == QMetaType::QDate)
                linha[c.toStdString()] = v.asDate().toString(Qt::ISODate).toStdString();
            else if (v.valor().typeId() == QMetaType::QDateTime)
                linha[c.toStdString()] =
                    v.asDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString();
            else
                linha[c.toStdString()] = v.asString().toStdString();
        }
        linhas.push_back(linha);
    }
    return linhas;
}

// The delete and the rows of a table in one transaction of the main connection: the table is
// the old one or the complete new one, never a part. The failure text, empty on success.
QString
substituitabela(const QString &tabela, const QString &selecao, const nlohmann::ordered_json &linhas)
{
    QStringList instrucoes{"delete from " + tabela};
    // The inserts are all prepared before the database is touched: if a row cannot be turned into
    // an instruction, the function returns here and the local table keeps its contents.
    try {
        instrucoes << insercoesjson(selecao, linhas);
    } catch (const std::exception &e) {
        return textoerro(e);
    }
    return gravanaconexao(geral->conexao, instrucoes);
}

// A connection of its own to the main database, with the main connection's parameters: the
// paged import keeps its transaction open while it waits for each page, and the screen (its
// timers, its reads) goes on using the main connection meanwhile.
std::unique_ptr<TConexao> conexaodeimportacao()
{
    geral->conexao.conecta();
    auto conexao = std::make_unique<TConexao>(QStringLiteral("importacao"));
    // Copying the parameters one by one makes the new connection reach the same database under the
    // same settings, while its transaction stays apart from the main one.
    const QMap<QString, QString> parametros = geral->conexao.params();
    for (auto it = parametros.begin(); it != parametros.end(); ++it)
        conexao->setParam(it.key(), it.value());
    return conexao;
}

} // namespace

// Gives the full select for one table: for formas, its columns from listacolunas and no condition;
// for estoque, the store's condition at the end. The sellers have a fixed text of their own, which
// also has to stay free of a "where", since importainteira adds one.
QString instrucaoimportacao(const QString &tabela)
{
    if (tabela == QLatin1String("vendedor")) return sqlvendedor;
    return "select " + listacolunas(tabela) + " from " + tabela + filtroloja(tabela);
}

Tfuntef::Tfuntef(QWidget *parent)
    : QDialog(parent)
    , qvendedor(geral ? &geral->conexao : nullptr, QStringLiteral("qvendedor"))
    , sqldiversos(geral ? &geral->conexao : nullptr, QStringLiteral("sqldiversos"))
    , cliimporta(geral ? &geral->pdv : nullptr, QStringLiteral("cliimporta"))
{
    setObjectName(QStringLiteral("funtef"));
    soltasnoformulario(*this);
    setWindowTitle(QStringLiteral("Escolha uma função"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(900, 560);
    QFrame *corpo = corpodialogo(this);
    auto *raiz = new QVBoxLayout(corpo);
    raiz->setContentsMargins(0, 0, 0, 8);
    titulo = barratitulo(corpo, QStringLiteral("Funções do PDV"));
    raiz->addWidget(titulo);
    auto *grupos = new QHBoxLayout;
    grupos->setContentsMargins(16, 8, 16, 8);
    auto *g1 = new QGroupBox(QStringLiteral("Opções"), corpo);
    auto *g2 = new QGroupBox(QStringLiteral("Opções 2"), corpo);
    auto *l1 = new QVBoxLayout(g1);
    auto *l2 = new QVBoxLayout(g2);
    for (int i = 0; i < 26; ++i) {
        auto *l = new QLabel(QString::fromUtf8(legendas[i]), i <= 12 ? g1 : g2);
        // Object names and function numbers part ways after 22: functions 23, 24 and 25 are named
        // Label2, Label3 and Label4 (the number less 21).
        l->setObjectName(i <= 22 ? QStringLiteral("L%1").arg(i)
                                 : QStringLiteral("Label%1").arg(i - 21));
        l->setFont(fontetela(QStringLiteral("Segoe UI"), 14, true));
        (i <= 12 ? l1 : l2)->addWidget(l);
        rotulos[size_t(i)] = l;
    }
    grupos->addWidget(g1);
    grupos->addWidget(g2);
    raiz->addLayout(grupos, 1);
    L1 = rotulos[1];
    L4 = rotulos[4];
    L6 = rotulos[6];
    L8 = rotulos[8];
    L16 = rotulos[16];
    // The member L21 holds the label of function 24, while the label whose object name is "L21"
    // belongs to function 21. Code that wants a label by function number should go through
    // rotulos.
    L21 = rotulos[24];
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(16, 0, 16, 0);
    linha->addWidget(new QLabel(QStringLiteral("Escolha a função:"), corpo));
    funcao = new TEvNumEdit(corpo);
    funcao->setObjectName(QStringLiteral("funcao"));
    funcao->setDecimais(0);
    funcao->setMaxLength(3);
    linha->addWidget(funcao);
    linha->addWidget(painelbotao(corpo, visual::verde, bok, QStringLiteral("&Confirma")));
    linha->addWidget(painelbotao(corpo, visual::cinza, bsai, QStringLiteral("Voltar")));
    bsai->setToolTip(QStringLiteral("Clique aqui para fechar essa tela"));
    raiz->addLayout(linha);
    connect(bok, &QPushButton::clicked, this, &Tfuntef::bokClick);
    connect(bsai, &QPushButton::clicked, this, &QDialog::reject);
    connect(funcao, &QLineEdit::returnPressed, this, [this] { bok->setFocus(); });
    funcao->installEventFilter(this);
    // Scaling is not essential: an exception here is dropped and the menu opens at the size set
    // above.
    try {
        ajustaescala(*this);
    } catch (...) {
    }
    // The exchange files of the file-exchange TEF managers are cleared.
    if (parametro(geral->clientparam, QStringLiteral("PARAM27")).trimmed().toUpper() ==
        QLatin1String("TRUE")) {
        // The two clearing calls take no argument, so the manager chosen just before is what they
        // work on. The loop ends with manager 2 chosen, and the call after it puts manager 0 back
        // for the rest of the program.
        for (int gerenciador : {0, 2}) {
            escolhegerenciador(gerenciador);
            apagaarquivostef();
            limpatef();
        }
        escolhegerenciador(0);
    }
    funtef = this;
}

Tfuntef::~Tfuntef()
{
    // The test keeps an older menu, destroyed late, from clearing the pointer of a newer one.
    if (funtef == this) funtef = nullptr;
}

void Tfuntef::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centralizaform(*this);
    if (fbalcora) fbalcora->corfoco(amarelo);
    // The legend is set on every showing because it follows the fiscal mode: with SAT on, function
    // 8 is also refused by bokClick, and the menu shows it as blank.
    L8->setText(geral && geral->duvelsat ? QStringLiteral("08)...")
                                         : QStringLiteral("08) Envia as NFC-e(s) em Contigência"));
    funcao->setFocus();
}

void Tfuntef::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) return;
    // QDialog would close on the press of Escape. Swallowing the press leaves the closing to
    // keyReleaseEvent, so one stroke of the key gives one reject.
    if (e->key() == Qt::Key_Escape) return; // on key up
    // Enter on the confirm button runs the function: "18", Enter, Enter
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && focusWidget() == bok) {
        bokClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool Tfuntef::eventFilter(QObject *objeto, QEvent *evento)
{
    // The number's Enter only leaves the field for the confirm button; the function runs on
    // the button's own Enter. Passed on to the form, the same key would find the button
    // focused and run the function at once, and the operator's second Enter would land in
    // the authorisation that opens.
    if (objeto == funcao && evento->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(evento)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // The event is handed to the field directly, so its returnPressed signal still fires
            // and moves the focus to the confirm button. Returning true then keeps the key from
            // going any further.
            static_cast<QObject *>(funcao)->event(evento);
            evento->accept(); // the field ignores its Enter, which would then go on up
            return true;
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void Tfuntef::keyReleaseEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(e);
}

void Tfuntef::limpafuncao()
{
    funcao->limpa();
    funcao->setFocus();
}

// Takes the chosen number through a fixed chain: availability on this till, the authorisation
// prompt, the seller's title, the confirmation, and then executa, which may ask for a right of its
// own. Zero closes the menu. A refusal along the chain clears the number and leaves the menu open
// for another try.
void Tfuntef::bokClick()
{
    const int numero = funcao->inteiro();
    if (numero == 0) {
        reject();
        return;
    }
    const bool sat = geral->duvelsat;
    // The list follows the fiscal mode: function 1 cancels a CF-e SAT and is refused without SAT,
    // function 8 sends NFC-e and is refused with it, and 6 is refused with SAT as well. 16 and 24
    // are refused in both modes.
    const QList<int> fora = sat ? QList<int>{6, 8, 16, 24} : QList<int>{1, 16, 24};
    if (fora.contains(numero)) {
        QString resposta;
        pergunta(QString(),
                 QStringLiteral("Esta função está indisponível para este Módulo do sistema"), 2,
                 resposta);
        limpafuncao();
        return;
    }
    Tfvalida valida;
    valida.acao = "função " + QString::number(numero);
    mostramodal(valida);
    if (!valida.validou()) {
        limpafuncao();
        return;
    }
    try {
        qvendedor.close();
        qvendedor.open("select * from vendedor where codigo=" + QString::number(valida.tvendedor));
        // a seller whose row is gone meanwhile is nobody's title
        if (numero != 2) {
            // Function 2 skips this test, so a seller of another title can open the closing, which
            // executa still guards with ACESSO60. A missing row gives an empty title, which
            // matches neither of the two accepted and is refused.
            const QString t =
                qvendedor.isEmpty() ? QString() : qvendedor.fieldByName("titulo").asString();
            if (t != QLatin1String("GERENTE") && t != QLatin1String("EXECUTIVO")) {
                erro(operacaonaovalidada());
                limpafuncao();
                return;
            }
        }
    } catch (const std::exception &e) {
        // The title could not be checked, so the function does not run. The number stays in the
        // field and can be confirmed again.
        erro(textoerro(e));
        return;
    }
    QString resposta;
    pergunta(QString(), QStringLiteral("Confirma operação ?"), 1, resposta);
    if (resposta == QLatin1String("NAO")) {
        limpafuncao();
        return;
    }
    if (executa(numero)) limpafuncao();
}

// The right of a function on the user's settings row; false after telling the operator.
static bool direito(const Dataset &linha, const QString &coluna)
{
    // Tells the operator of the refusal itself, so the callers just return. The column has to be
    // looked up in the settings row that holds it, which is why the row is passed in.
    if (parametroligado(linha, coluna)) return true;
    erro(QStringLiteral("Você não tem permissão para acessar este módulo do sistema"));
    return false;
}

// True when the number field is to be cleared afterwards.
bool Tfuntef::executa(int numero)
{
    // The result tells bokClick what to do with the number and is not a sign of success. Forms
    // that fail to open still give true. A refused right leaves the number in place for 6, 7, 15
    // and 25, and clears it for 2, 10 and 18.
    switch (numero) {
    case 1:
        cancelaultimocfe();
        return false;
    case 2:
        if (!direito(geral->clientparam, QStringLiteral("ACESSO60"))) return true;
        try {
            Tfcaixa c;
            estadocampos(QStringLiteral("D"), c);
            mostramodal(c);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
        }
        return true;
    case 3:
        // The terminal's charges left pending are tried again before the till's cash is closed.
        verificatefpendente(true);
        try {
            Trelv18 relatorio(this);
            mostramodal(relatorio);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário de caixa!!"));
        }
        return true;
    case 4:
        if (geral->duvelsat) {
            // Without SAT nothing opens, and the number is simply cleared.
            mostraconfiguracaosat();
        }
        return true;
    case 5:
        try {
            Tfloja f;
            mostramodal(f);
        } catch (const std::exception &e) {
            erro("Ocorreu o seguinte erro: " + textoerro(e));
        }
        return true;
    case 6:
        if (!direito(geral->clientparam, QStringLiteral("ACESSO24"))) return false;
        try {
            Tfbaixarecpdv f;
            // Handed over before the form is shown, so that the form works for the seller recorded
            // by the last authorisation, the one bokClick has just taken.
            f.tvendedor = ultimaautorizacao().vendedor;
            mostramodal(f);
        } catch (const std::exception &e) {
            erro("Erro ao tentar exibir o formulário: " + textoerro(e));
        }
        return true;
    case 7:
        // The rights are spread over three settings rows: this one is in clientparam3, ACESSO115
        // is in clientparam2 and the others used here are in clientparam.
        if (!direito(geral->clientparam3, QStringLiteral("ACESSO141"))) return false;
        try {
            Tftroca f;
            mostramodal(f);
        } catch (const std::exception &e) {
            erro(nomeclasse(e) + " Erro: " + textoerro(e));
        }
        return true;
    case 8:
        envianotascontigencia();
        return true;
    case 9:
        try {
            Tfcrcliente f;
            mostramodal(f);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário!"));
        }
        return true;
    case 10:
        if (!direito(geral->clientparam, QStringLiteral("ACESSO43"))) return true;
        parametros();
        return true;
    case 11:
        try {
            TFtef f;
            mostramodal(f);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário!"));
        }
        return true;
    case 12:
        try {
            Tfuntefd f;
            mostramodal(f);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário!"));
        }
        return true;
    case 13:
        abregaveta();
        // the manager the menu's prompt took; a trail line refused is in the error log
        (void)auditagaveta(geral->autorizadopor);
        return true;
    case 14:
        try {
            Tfbalanca f;
            mostramodal(f);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário de balanca!!"));
        }
        return true;
    case 15:
        if (!direito(geral->clientparam2, QStringLiteral("ACESSO115"))) return false;
        try {
            Tfexpcampos f;
            mostramodal(f);
        } catch (const std::exception &) {
            erro(QStringLiteral("Erro ao tentar exibir o formulário"));
        }
        return true;
    // The six imports share one entry and pass their number on; importacao asks its own questions
    // and picks the tables. 18 lies in the middle of the range but is a cash function with a case
    // of its own.
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
        importacao(numero);
        return true;
    case 18:
        if (!direito(geral->clientparam, QStringLiteral("ACESSO60"))) return true;
        suprimentosangria();
        return true;
    case 25:
        if (!direito(geral->clientparam, QStringLiteral("ACESSO44"))) return false;
        repara();
        return true;
    // A number with no case, such as 30, gets this far after the authorisation and the
    // confirmation; nothing is run and the field is cleared.
    default:
        return true;
    }
}

void Tfuntef::suprimentosangria()
{
    // the seller chosen here is who the cash form acts for; cancelled, the one who authorised
    // the function stays
    Tfvalida valida;
    valida.titulo->setText(QStringLiteral("Escolha o Vendedor (Fechamento de caixa)"));
    // This second prompt just picks a seller, so the password and its label are hidden: the
    // authorisation for the function was already given in bokClick.
    valida.LbSenha->hide();
    valida.tsenha->hide();
    mostramodal(valida);
    if (valida.validou()) {
        try {
            // The chosen seller's row is opened in the shared geral->sqldiversos, not in this
            // form's member of the same name, and is left open for the cash form. Using that query
            // for something else before the form is shown would lose the choice.
            geral->sqldiversos.close();
            geral->sqldiversos.open("select codigo,nome from vendedor where codigo=" +
                                    QString::number(valida.tvendedor));
        } catch (const std::exception &) {
        }
    }
    // With this setting on, the drawer opens before the form is shown and two records are asked
    // for, one by auditagaveta and one through exportapdv. Their results are dropped on purpose: a
    // refused record does not keep the operator from the cash form.
    if (parametroligado(geral->clientparam, QStringLiteral("PARAM17"))) {
        abregaveta();
        // the manager the menu's prompt took; a trail line refused is in the error log
        (void)auditagaveta(geral->autorizadopor);
        // the server's log of the drawer: a refused line is in the error log
        (void)exportapdv(QStringLiteral("9999999"),
                         "insert into gaveta(usuario,data,hora) values(" + quoted(geral->usua) +
                             "," + quoted(databanco(geral->datahoje)) + "," +
                             quoted(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))) +
                             ")",
                         QStringLiteral("FIM"));
    }
    try {
        Tfcaixa c;
        estadocampos(QStringLiteral("D"), c);
        // Has to be set before the form is shown; it is what tells this call from function 2,
        // which opens the same form without it.
        c.suprimentosangria = true;
        mostramodal(c);
    } catch (const std::exception &) {
        erro(QStringLiteral("Erro ao tentar exibir o formulário !!"));
    }
}

void Tfuntef::parametros()
{
    if (aguarde) delete aguarde.data();
    auto *espera = new Taguarde;
    espera->label1->setText(QStringLiteral("Abrindo parâmetros"));
    espera->show();
    espera->setTexto(QStringLiteral("Abrindo parâmetros"));
    // The wait window stays up while the modal form runs, and other code may delete it meanwhile
    // through the shared pointer. The guarded pointer turns null in that case, so the clean-up
    // below does not delete it twice.
    QPointer<Taguarde> vigia(espera);
    try {
        TfPARAM f;
        mostramodal(f);
        if (vigia) vigia->deleteLater();
    } catch (const std::exception &e) {
        // Deleted at once rather than through the event loop, so the window is gone before the
        // error message is shown.
        if (vigia) delete vigia.data();
        erro("Erro ao carregar parâmetros!\rRepare dados e saia do sistema e entre novamente: " +
             textoerro(e));
    }
}

void Tfuntef::repara()
{
    try {
        Tfrepara f;
        mostramodal(f);
    } catch (...) {
    }
    // The columns the repair added show in the rows read again; the PARAM row stays as the
    // login read it. Rows that could not be read again leave those the login read, told: the
    // settings are never taken for off.
    Dataset linha2(&geral->conexao);
    Dataset linha3(&geral->conexao);
    try {
        // Both rows are read into local datasets first. A failure on the second leaves the
        // function before anything is copied, so the settings in use do not end up half old and
        // half new.
        abreparametrosusuario(linha2, QStringLiteral("param2"), geral->usuario_plugado);
        abreparametrosusuario(linha3, QStringLiteral("PARAM3"), geral->usuario_plugado);
    } catch (const std::exception &e) {
        erro("Não foi possível ler novamente as configurações do usuário: " + textoerro(e) +
             "\rAs configurações lidas na entrada continuam valendo.");
        return;
    }
    geral->clientparam2.copiaDe(linha2);
    geral->clientparam3.copiaDe(linha3);
}

void Tfuntef::cancelaultimocfe()
{
    try {
        sqldiversos.close();
        // One row is read, the highest number of model 59, and its status is judged afterwards. If
        // that one is not accepted nothing is cancelled, even when an earlier one is: putting the
        // status into the condition would reach back to an older sale. The coalesce calls keep
        // null columns from upsetting the comparison.
        sqldiversos.open("select first 1 coalesce(situacaonfe," + quoted({}) +
                         ") as situacaonfe,coalesce(numero,0) as numero from fec_nota where "
                         "coalesce(modelo," +
                         quoted({}) + ")=" + quoted(QStringLiteral("59")) +
                         " order by numero desc");
        if (!sqldiversos.isEmpty() && sqldiversos.fieldByName("situacaonfe").asString().toUpper() ==
                                          QLatin1String("NFE ACEITA")) {
            const int numero = sqldiversos.fieldByName("numero").asInteger();
            // what the cancellation cannot undo is told before the device cancels
            if (!confirmarestoscancelamento(numero)) {
                if (fbalcora) fbalcora->corfoco(amarelo);
                limpafuncao();
                return;
            }
            try {
                Tfpdvsat f;
                // Both fields have to be set before the form is shown: the number picks the sale,
                // and the flag asks for a cancellation in a form that is otherwise used for
                // issuing.
                f.numven = numero;
                f.fazercancelamento = true;
                mostramodal(f);
            } catch (const std::exception &) {
                aviso(QStringLiteral("Erro ao exibir o formulário de emissão de CF-e SAT"));
            }
        } else {
            aviso(
                QStringLiteral("Não achei o último CF-e com status NF-e Aceita para cancelamento"));
        }
    } catch (const std::exception &e) {
        aviso(textoerro(e));
    }
    if (fbalcora) fbalcora->corfoco(amarelo);
    // The field is cleared here on both ways out, which is why executa answers false for this
    // function.
    limpafuncao();
}

void Tfuntef::envianotascontigencia()
{
    const QString vazio = quoted({});
    // an authorised note or an event a full disk did not take goes to the disk first
    gravaeavisaarquivospendentes();
    try {
        sqldiversos.close();
        // Picks the contingency notes that are neither accepted, voided nor cancelled. A note with
        // no status yet counts as pending: compared directly, a null would make the condition
        // unknown and drop the row, so coalesce gives it a value to compare. Upper case on both
        // sides lets differences in spelling pass.
        sqldiversos.open(
            "select situacaonfe,tipoemissao,numero,data from fec_nota where "
            "upper(coalesce(situacaonfe," +
            vazio + "))<>" + quoted(QStringLiteral("NFE ACEITA")) +
            " and upper(coalesce(situacaonfe," + vazio + "))<>" +
            quoted(QStringLiteral("NFE INUTILIZADA")) + " and upper(coalesce(situacaonfe," + vazio +
            "))<>" + quoted(QStringLiteral("NFE CANCELADA")) + " and upper(coalesce(tipoemissao," +
            vazio + "))=" + quoted(QStringLiteral("CONTIGENCIA")));
        // The rows are brought in full before the loop: the question below needs their count, and
        // the forms opened in the loop work on notes of the same table.
        sqldiversos.fetchAll();
    } catch (const std::exception &e) {
        aviso(textoerro(e));
        return;
    }
    if (sqldiversos.isEmpty()) return;
    if (!confirma("Existe(m) " + QString::number(sqldiversos.recordCount()) +
                      " NFC-e(s) em modo contigência que precisam ser transmitidas! \rDeseja "
                      "enviá-las agora? ",
                  310))
        return;
    for (sqldiversos.first(); !sqldiversos.eof(); sqldiversos.next()) {
        const int numero = sqldiversos.fieldByName("numero").asInteger();
        try {
            // a fresh form for each note: its close runs for the note it showed, and nothing of
            // the previous note (authorised, printed, corrected) carries over
            Tfgeranfce f;
            f.numven = numero;
            f.enviacontigencia = true;
            // Contingency mode is turned off before each note, so the form tries to send it
            // normally. After the form closes the mode is looked at again: if it is back on, the
            // operator is asked whether to give up on the remaining notes.
            ligacontigencia(false);
            mostramodal(f);
            atualizanotaservidor(numero);
        } catch (const std::exception &) {
            aviso(QStringLiteral("Erro ao exibir o formulário de emissão de NFC-e"));
        }
        // These calls stand after the catch, so they run for a note whose form failed as well as
        // for one that went through, and the loop then goes on to the next.
        bloqueiaentrada(QStringLiteral("0"));
        mostracursor(true);
        if (geral->modocontigencianfce &&
            confirma(QStringLiteral("O modo de emissão continua em contigência, Deseja Cancelar "
                                    "envio automático das notas em contigência? "),
                     310))
            break;
    }
    sqldiversos.close();
    mostracursor(true);
    aviso(QStringLiteral("Processamento finalizado"));
    if (fbalcora) fbalcora->corfoco(amarelo);
    update();
}

// ---- table import ----

void Tfuntef::importacao(int numero)
{
    const auto sim = [](const QString &pergunta) { return confirma(pergunta, 310); };
    // The result of each table is not looked at: capturadadosjson has already told the operator of
    // an error, and the import goes on with the next table. One failed table does not undo those
    // before it.
    const auto importa = [this](const QStringList &tabelas) {
        for (const QString &t : tabelas)
            capturadadosjson(t);
    };
    switch (numero) {
    case 17:
        // Two confirmations are needed before the first table is replaced. Clients, products and
        // stock are then offered one by one, and the stock question comes up just when the
        // products were accepted. Declining one of these later questions keeps what was already
        // imported.
        if (!sim(QStringLiteral("Confirma a importação das tabelas do servidor ?"))) return;
        if (!sim(QStringLiteral("Tem certeza? esta operação vai importar todos os clientes,formas "
                                "de pagamento e vendedores que estão no servidor")))
            return;
        importa({"barras", "grade", "grupos", "administradora", "vendedor", "formas", "kit",
                 "marcas", "subgrupo", "secoes", "plataformas", "naturezas", "catimposto",
                 "regrascatimposto", "cclastrib", "cidades", "estados", "ncm", "tabnbs"});
        if (sim(QStringLiteral("Deseja importar a tabela de clientes também?")))
            importa({"clientes"});
        if (sim(QStringLiteral("Deseja importar a tabela de produtos também?"))) {
            importa({"produtos", "tprecos", "outrosp", "prodprod"});
            if (sim(QStringLiteral("Deseja importar a tabela de estoque também?")))
                importa({"estoque"});
        }
        return;
    case 19:
        if (sim(QStringLiteral("Confirma a importação do estoque do servidor ?")))
            importa({"estoque"});
        return;
    case 20:
        if (!sim(QStringLiteral("Confirma a importação dos usuários do servidor? Isso vai mudar os "
                                "parâmetros do usuário deste computador!")))
            return;
        // The order matters: the three settings tables first, then the generator, which is worked
        // out from the imported codes, and last the rereading of the current user from the new
        // rows.
        importa({"param", "param2", "param3"});
        // A generator left behind the imported users would give a new user the code of one
        // of them.
        try {
            sqldiversos.close();
            // The codes are compared as numbers: as text, "9" would come out higher than "10" and
            // the generator would be set too low. On an empty table max gives null, which the test
            // below lets pass without touching the generator.
            sqldiversos.open(
                QStringLiteral("select max(cast(codigo as integer)) as ultimo from param"));
            if (!sqldiversos.isEmpty() && !sqldiversos.fieldByName("ultimo").isNull() &&
                !gravabanco("SET GENERATOR GEN_PARAM_ID TO " +
                            QString::number(sqldiversos.fieldByName("ultimo").asLargeInt())))
                aviso("Erro ao gravar: " + ultimafalhagravacao());
        } catch (const std::exception &e) {
            erro("Erro ao ajustar o gerador dos usuários: " + textoerro(e));
        }
        releusuarioimportado();
        return;
    case 21:
        if (sim(QStringLiteral("Confirma a importação das formas de pagamento? ")))
            importa({"formas"});
        return;
    case 22:
        if (!sim(QStringLiteral("Confirma a importação dos preços? "))) return;
        importa({"produtos"});
        // Brings the till's price into line with the sale price: prvenda 12.50 with prvendapdv
        // 11.90 ends as 12.50. Nulls count as zero on both sides, so a product with neither price
        // is left alone, and rows that already agree are not written.
        if (!gravabanco(QStringLiteral("update produtos set prvendapdv=coalesce(prvenda,0) where "
                                       "coalesce(prvendapdv,0)<>coalesce(prvenda,0)")))
            aviso("Erro ao gravar: " + ultimafalhagravacao());
        return;
    case 23:
        if (sim(QStringLiteral("Confirma a importação dos clientes do servidor ?")))
            importa({"clientes"});
        return;
    default:
        return;
    }
}

// On success there is nothing more to do. On failure the rights held in memory belong to a user
// whose rows were replaced, so the operator is told, the sales screen is asked for a new login and
// this menu closes.
void Tfuntef::releusuarioimportado()
{
    QString falha;
    if (releusuario(falha)) return;
    erro(falha + QStringLiteral("\rEntre novamente no sistema."));
    if (fbalcora) fbalcora->pedeentrada(QStringLiteral("Entre novamente no sistema"));
    // nothing more is done on the rights of the login
    reject();
}

QString Tfuntef::requisicao(const QString &tabela, const QString &sql, bool &sucesso)
{
    nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
    corpo["apontamento"] = geral->apontamento.toStdString();
    corpo["SQL"] = sql.toStdString();
    textojson = QString::fromStdString(corpo.dump());
    // Emptied before the request, so that a failed call cannot leave the rows of an earlier table
    // to be taken for the answer to this one.
    geral->objConsultaSQL = nlohmann::ordered_json::array();
    retorno = geral->getapitrafego("Importação " + tabela, QStringLiteral("POST"), textojson,
                                   geral->urlapitvenda + "/sqlnobanco");
    // The answer is a text whose first four letters decide: "True" in whatever case is success,
    // and otherwise the text serves the callers as the error message. The rows themselves come
    // back in geral->objConsultaSQL.
    sucesso = retorno.toUpper().left(4) == QLatin1String("TRUE");
    return retorno;
}

// Chooses the route for one table: those in paginadas go page by page, the others in one API
// request when an API address is set, and without one through the direct connection. It is also
// the last stop for exceptions, which are reported with the table's name, so one bad table does
// not break off a series.
QString Tfuntef::capturadadosjson(const QString &tabela)
{
    try {
        if (paginadas.contains(tabela)) {
            // The paged route gives an empty text whether it worked or not, and importapaginas
            // reports its own failures. An empty result of this method therefore does not prove an
            // error.
            importapaginas(tabela, listacolunas(tabela), filtroloja(tabela));
            return {};
        }
        const QString sql = instrucaoimportacao(tabela);
        if (!geral->urlapitvenda.trimmed().isEmpty())
            return importainteira(tabela, sql) ? QStringLiteral("TRUE") : QString();
        auto espera = novaespera("Importando " + tabela + " do servidor");
        const bool ok = importartabelas(tabela, sql);
        return ok ? QStringLiteral("TRUE") : QString();
    } catch (const std::exception &e) {
        erro("Erro ao importar tabela " + tabela + " Erro: " + textoerro(e));
        return {};
    }
}

bool Tfuntef::importapaginas(const QString &tabela, const QString &lista, const QString &filtro)
{
    bool sucesso = false;
    const QString contagem =
        requisicao(tabela, "select count(*) as qtdregistros from " + tabela + filtro, sucesso);
    if (!sucesso) {
        erro("Erro ao importar tabela " + tabela + " Erro: " + contagem);
        return false;
    }
    // The count is dug out of the raw JSON by keeping its digits: {"qtdregistros":"250"} gives
    // 250. That works because the alias has no digit in it; a name such as total1 would spoil the
    // number.
    const int total = sonumeros(QString::fromStdString(geral->objConsultaSQL.dump())).toInt();
    auto espera = novaespera("Importando " + tabela + " do servidor ");
    // At least 1, so that an empty table does not give the progress bar a range of zero.
    espera->setProgresso(0, std::max(1, total));
    // One transaction from the delete to the last page's rows, each page written as it arrives
    // and let go: the table is the old one or the whole new one, never a part, and a catalogue
    // of any size holds one page in memory at a time.
    const std::unique_ptr<TConexao> conexao = conexaodeimportacao();
    // The condition matches no row: the select is there to describe the local table's columns to
    // insercoesjson, not to fetch data.
    const QString selecao = "select " + lista + " from " + tabela + " where 1=2";
    bool faltoupagina = false;
    QString semresposta;
    const bool gravou = gravaemtransacao(*conexao, [&](TransacaoGravacao &t) {
        // Reset on entry, so that if the transaction's body is run more than once an earlier
        // failure does not carry over into the result.
        faltoupagina = false;
        t.exige("delete from " + tabela);
        for (int deslocamento = 0;; deslocamento += 100) {
            // The two server kinds page differently. For the second page, connection type 1 gets
            // "select first 100 skip 100 ..." and the others get "... limit 100,100".
            const QString pagina = geral->tipoconexaopdv == 1
                                       ? "select first 100 skip " + QString::number(deslocamento) +
                                             " " + lista + " from " + tabela + filtro
                                       : "select " + lista + " from " + tabela + filtro +
                                             " limit " + QString::number(deslocamento) + ",100";
            const QString resposta = requisicao(tabela, pagina, sucesso);
            if (!sucesso) {
                faltoupagina = true;
                semresposta = resposta;
                return false;
            }
            const QStringList insercoes = insercoesjson(selecao, geral->objConsultaSQL);
            // The page has been turned into instructions, so its rows are let go before the next
            // request is made.
            geral->objConsultaSQL = nlohmann::ordered_json::array();
            for (const QString &insercao : insercoes)
                t.exige(insercao);
            // Tested after the page has been written, so the loop reads past the counted total
            // before it stops: with 250 rows it asks for offsets 0, 100, 200 and 300. The extra
            // request also picks up rows added on the server since the count. An empty table takes
            // two requests, 0 and 100.
            if (deslocamento > total) break;
            espera->setTexto("Importando " + tabela + " do servidor " +
                             QString::number(deslocamento + 100) + " registros");
            // The text counts in whole pages while the bar is held at the total: after the third
            // page of 250 rows the text says 300 and the bar stands at 250.
            espera->setProgresso(std::min(deslocamento + 100, total), std::max(1, total));
        }
        return true;
    });
    // Looked at before gravou, which is false in this case too: the transaction was given up
    // because the server did not answer, so the server's text is the right one to show and not the
    // last write failure.
    if (faltoupagina) {
        erro("Erro ao importar tabela " + tabela + " Erro: " + semresposta);
        return false;
    }
    if (!gravou) {
        erro("Erro ao gravar tabela " + tabela + " Erro: " + ultimafalhagravacao());
        return false;
    }
    return true;
}

bool Tfuntef::importainteira(const QString &tabela, const QString &sql)
{
    auto espera = novaespera("Importando " + tabela + " do servidor");
    // Two attempts at most, each with a new request, whether the first fell on the request or on
    // the write. Every failure is shown as it happens, so two bad rounds give two messages before
    // the false at the end.
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        bool sucesso = false;
        const QString resposta = requisicao(tabela, sql, sucesso);
        if (!sucesso) {
            aviso(tabela + " - " + resposta);
            continue;
        }
        // The rows are copied out of the shared object and the object is emptied, so the write
        // below works on data that another request cannot replace.
        const nlohmann::ordered_json linhas = geral->objConsultaSQL;
        geral->objConsultaSQL = nlohmann::ordered_json::array();
        // The added condition turns the query into a description of the columns without rows. It
        // needs a query with no "where" of its own, which holds for the tables that come this way.
        const QString falha = substituitabela(tabela, sql + " where 1=2", linhas);
        if (falha.isEmpty()) return true;
        erro("Erro ao gravar tabela " + tabela + " Erro: " + falha);
    }
    return false;
}

// The direct route: the query runs on the server's database through cliimporta, and the rows are
// then put into the same JSON shape as the API's, so both routes share substituitabela. A read
// error is shown here and thrown again, which makes capturadadosjson report it too; a write error
// is shown here and returns false.
bool Tfuntef::importartabelas(const QString &nometabela, const QString &sql)
{
    try {
        cliimporta.close();
        cliimporta.open(sql);
        cliimporta.fetchAll();
    } catch (const std::exception &e) {
        // out of the message's way; the caller's block releases it
        if (aguarde) aguarde->hide();
        erro("Erro na tabela " + nometabela + ": " + textoerro(e));
        cliimporta.close();
        // the import of this table ends here, and its caller says so too
        throw;
    }
    // An empty server table leaves the local one as it was.
    if (cliimporta.isEmpty()) {
        // Counts as success, since nothing failed: the delete is not reached, and the caller gets
        // true.
        cliimporta.close();
        return true;
    }
    // The rows and the delete in one transaction.
    const nlohmann::ordered_json linhas = linhasjson(cliimporta);
    cliimporta.close();
    const QString falha =
        substituitabela(nometabela, "select * from " + nometabela + " where 1=2", linhas);
    if (!falha.isEmpty()) {
        if (aguarde) aguarde->hide();
        erro("Erro ao gravar " + nometabela + "  " + falha);
        return false;
    }
    return true;
}
