#pragma once

#include "conexao.h"
#include "dataset.h"
#include "money.h"
#include "platform/cipher/evcriptografa.h"
#include "platform/ecf/impressorafiscal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>

// The shared data module: the one owner of the till's database connections, the logged-in
// user's settings rows, the store's row, the shared queries and the writers' command
// objects, and the state fields through which the forms hand values to each other.
// Created once by the login (criageral) and alive until the process ends. No connection
// opens at creation: each opens on first use through its handler.
class Tgeral
{
public:
    Tgeral();
    ~Tgeral();
    Tgeral(const Tgeral &) = delete;
    Tgeral &operator=(const Tgeral &) = delete;

    // Connection handlers: fill the parameters of their connection each time it connects.
    void conexaoBeforeConnect(TConexao &c);
    void pdvBeforeConnect(TConexao &c);
    void trafegoBeforeConnect(TConexao &c);
    void notasBeforeConnect(TConexao &c);
    void conexaosincronizadorBeforeConnect(TConexao &c);
    void conectamobileBeforeConnect(TConexao &c);

    // Screen scaling for a screen of the given height in pixels.
    void ajustaescala(int alturaTela);

    // ---- connections ----
    TConexao conexao{"conexao"};
    TConexao pdv{"pdv"};
    TConexao trafego{"trafego"};
    TConexao notas{"notas"};
    TConexao conexaosincronizador{"conexaosincronizador"};
    TConexao conectamobile{"conectamobile"};

    // ---- settings and store rows (opened by the login) ----
    Dataset clientparam{&conexao, "clientparam"};
    Dataset clientparam2{&conexao, "clientparam2"};
    Dataset clientparam3{&conexao, "clientparam3"};
    Dataset clientlojas{&conexao, "clientlojas"};

    // ---- shared queries, re-pointed by the forms ----
    Dataset clientclientes{&conexao, "clientclientes"};
    Dataset clientfornec{&conexao, "clientfornec"};
    Dataset clientgrupos{&conexao, "clientgrupos"};
    Dataset clisubgrupo{&conexao, "clisubgrupo"};
    Dataset clientprodutos{&conexao, "clientprodutos"};
    Dataset clientgruposc{&conexao, "clientgruposc"};
    Dataset clientfecsaidas{&conexao, "clientfecsaidas"};
    Dataset clientformas{&conexao, "clientformas"};
    Dataset clifcaixa{&conexao, "clifcaixa"};
    Dataset clipdv{&conexao, "clipdv"};
    Dataset client_fecentradas{&conexao, "client_fecentradas"};
    Dataset clientcidades{&conexao, "clientcidades"};
    Dataset cliimpressoras{&conexao, "cliimpressoras"};
    Dataset climaquinas{&conexao, "climaquinas"};
    Dataset clirelatorios{&conexao, "clirelatorios"};
    Dataset climarcas{&conexao, "climarcas"};
    Dataset clientccusto{&conexao, "clientccusto"};
    Dataset clientreceber{&conexao, "clientreceber"};
    Dataset clientpagar{&conexao, "clientpagar"};
    Dataset cliagenda{&conexao, "cliagenda"};
    Dataset clientvendedor{&conexao, "clientvendedor"};
    Dataset clientcnota{&conexao, "clientcnota"};
    Dataset clilanbanco{&conexao, "clilanbanco"};
    Dataset clienttranspor{&conexao, "clienttranspor"};
    Dataset clientoutrosp{&conexao, "clientoutrosp"};
    Dataset cliensaidas{&conexao, "cliensaidas"};
    Dataset clifecnota{&conexao, "clifecnota"};
    Dataset clifuncoes{&conexao, "clifuncoes"};
    Dataset cliestoque{&conexao, "cliestoque"};
    Dataset clientcfop{&conexao, "clientcfop"};
    Dataset clientfecorca{&conexao, "clientfecorca"};
    Dataset clitipovend{&conexao, "clitipovend"};
    Dataset cliunidades{&conexao, "cliunidades"};
    Dataset clisecoes{&conexao, "clisecoes"};
    Dataset cliprodprod{&conexao, "cliprodprod"};
    Dataset clientgrade{&conexao, "clientgrade"};
    Dataset clincm{&conexao, "clincm"};
    Dataset clientbancos{&conexao, "clientbancos"};
    Dataset cliententradas{&conexao, "cliententradas"};
    Dataset clientorcamento{&conexao, "clientorcamento"};
    Dataset sqlcartoescatraca{&conexao, "sqlcartoescatraca"};
    Dataset sqlpendplat{&conexao, "sqlpendplat"};
    Dataset sqlgravadataset{&conexao, "sqlgravadataset"};
    Dataset sqldiversos{&conexao, "sqldiversos"};
    Dataset sqldiversos3{&pdv, "sqldiversos3"};
    Dataset sqlorcamentopdv{&pdv, "sqlorcamentopdv"};
    Dataset sqldiversosnotas{&notas, "sqldiversosnotas"};
    Dataset sqlgenerator{&conexao, "sqlgenerator"};
    Dataset sqlregpdv{&conexao, "sqlregpdv"};
    Dataset sqltrafego{&trafego, "sqltrafego"};
    Dataset sqlgravajson{&conexao, "sqlgravajson"};
    Dataset sqlclona1{&conexao, "sqlclona1"};
    Dataset sqlclona2{&conexao, "sqlclona2"};
    Dataset sqlgrava1{&conexao, "sqlgrava1"};

    // ---- the writers' command and script objects ----
    Dataset sqlgrava{&conexao, "sqlgrava"};
    Dataset sqlgrava3{&pdv, "sqlgrava3"};
    Dataset sqlgravatrafego{&trafego, "sqlgravatrafego"};
    Dataset sqlgravanotas{&notas, "sqlgravanotas"};
    TConexao *gravabloco = &conexao;
    TConexao *gravabloconotas = &notas;

    // ---- cipher components ----
    TEvCriptografa cripto;
    TEvCriptografa criptoentradasistema;

    // ---- other members ----
    QStringList Listaclone;
    std::array<QString, 101> vetorcampo;
    QStringList consultaparam63;

    // ---- run, store and connection ----
    int codigogeraldaloja = 0;
    QDate datahoje;
    QString usua;
    // the logged-in user as the settings rows name it (the key of PARAM2, PARAM3 and acessorel)
    QString usuario_plugado;
    int tipobancodedados = 1;
    int tipoconexaopdv = 1;
    QString tipodoservidor;
    bool linhapdv = false;
    int tipofrente = 0;
    bool conexaofrentecaixaemrede = false;
    QString apontamento;
    QString numeroipservidormysql;
    bool semtrafego = false;
    bool criptografianovadeentrada = false;
    bool duvelsat = false;
    bool duvelvorn = false;
    int percentualajustetela = 100;
    int percentualescalatela = 100;
    QString caminho_find;

    // ---- what the session learnt of its database, asked once ----
    // The sellers' deactivation column is there (added or found by the authorisation form).
    bool colunaativovendedor = false;
    // Whether each store has the marketplace integrator (temintegreon): the database's
    // answer, by store code.
    std::map<int, bool> integradorlojas;

    // ---- lookup and registration mailboxes ----
    QString resultadoconsulta;
    QString titulobotaoinserir;
    bool ajustagrade = false;
    bool abretelefone = false;

    // ---- sale, payment and fiscal mailboxes ----
    QString autorizadopor;
    QString textodescontomaximo;
    bool carregaorcamentopdv = false;
    bool antesproduto = false;
    int senhaatendimento = 0;
    Money emaberto;
    Money limitedocliente;
    Money tvalorcreditocliente;
    bool tefconcluido = false;
    QString nomedotef;
    QString numtransacaotef;
    QString registro800tef;
    QString sTEFbindocartao;
    QString sTEFultimosdigitos;
    QString comandahdid;
    int numerodetransacoesrecebidas = 0;
    QString tidpix;
    bool pixconcluido = false;
    bool modocontigencianfce = false;
    bool notaaceita = false;
    bool emissaoobrigatoria = false;
    Money cbs_aliquota;
    Money ibsestadual_aliquota;
    Money ibsmunicipal_aliquota;
    QString nserieproduto;

    // ---- cashback platform mailboxes ----
    QString statuszulpa;
    QString ncupomzulpa;
    QString tipodescontozulpa;
    QString tiporegrazulpa;
    Money descontozulpa;
    Money descontozulpacomprasacimade;
    QString resultadozulpa;
    int codplataformazulpa = 0;
    bool aplicoudescontocashback = false;
    bool aplicoudescontocupom = false;

    // ---- other mailboxes ----
    int numcopiasimpressao = 0;
    bool geralcabecalhocupomnaofical = false;
    QString tcep_cep, tcep_logradouro, tcep_complemento, tcep_bairro, tcep_cidade, tcep_codcidade,
        tcep_uf;
    bool tecladoativado = false;
    QString pastainicialfotos;

    // ---- the suite's web APIs (apis.cpp) ----
    // A query run on the back office through the traffic API; its rows land in
    // objConsultaSQL. Result "TRUE..." or "FALSE: Erro na API...".
    QString getapitrafego(const QString &titulo, const QString &metodo, const QString &corpo,
                          const QString &endereco);
    // Splits a reply of up to three lines into retornoapi1..3 and joins them.
    QString trataretorno(const QString &texto);
    // Inserts the objects of a JSON array as rows of the table the SQL selects from.
    // "TRUE", or the error text (also logged).
    QString gravajsonnobanco(const QString &sql, const QString &chave, const nlohmann::ordered_json &json);
    nlohmann::ordered_json objConsultaSQL = nlohmann::ordered_json::array();
    QString retornoapi1;
    QString retornoapi2;
    QString retornoapi3;
    // The accounts the suite's services know the tills by, sent as stored.
    static inline const QString usuarioapitrafego = QStringLiteral("morzantrafego");
    static inline const QString senhaapitrafego = QStringLiteral("5E0B3A9174C2D86F1B4E7A20C93D5F6812AB");
    static inline const QString usuarioapinota = QStringLiteral("morzannota");
    static inline const QString senhaapinota = QStringLiteral("5C19A0E7B2D4468F03E1C97A2B6D8F40");

    // ---- service addresses (configuration; empty where not configured) ----
    QString urlimagens;
    QString urlapignota;
    QString urlapizulpa;
    QString urlapitef;
    QString urlapimkt;
    QString urlapichaves;
    QString urlapitvenda;

    // ---- the fiscal printer (none unless a driver is put here) and its day's records ----
    std::unique_ptr<::ecf::ImpressoraFiscal> ecf = std::make_unique<::ecf::SemImpressoraFiscal>();
    bool impressoraaberta = false;
    QDate paf_dtmovimento;
    Money paf_vendabruta;

    // ---- fields no operation of the till sets ----
    QString servidorsincronizado;
    QString numerodeseriedaecf;
    QString paf_numfabricacao;
    QString linhaimposto;
    QString nomedobancodedados;
    int tamanhoform = 0;
    int leftmeio = 0;
    int topmeio = 0;
    bool tecladovnaconsulta = false;
    bool telapequena = false;
    bool consultamobille = false;

private:
    void DataModuleCreate();
};

// The shared data module once the login has created it, else null.
extern Tgeral *geral;
// Creates geral when it does not exist yet.
void criageral();

// The cipher of the connection lines and of the enciphered settings (geral->cripto): what
// app/cifra writes for a technician to put in pdv.ini or servicos.ini.
TEvCriptografa cifradasconexoes();

// The address of a suite service from "c:\duvela\servicos.ini", section SERVICOS, key `chave`,
// followed by `sufixo` (its route); empty when the machine has none configured, so that the
// till never calls out to an address nobody set.
QString enderecoservico(const QString &chave, const QString &sufixo = {});

// Folder of the file-exchange TEF ("c:\TEF_DIAL\" unless "\duvela\pastatef.txt" names
// an existing folder).
extern QString pastatef;

// Connection routines.
bool testaconexao(TConexao &conexao);
// Whether the server connection opens the main database itself: a till without pdv.ini,
// whose "server" is its own file. A copy meant for the server must then not be written
// there too, or it would stand twice (or take the place of the row it copies).
bool servidoreolocal();
void nomeconexao(const Dataset &query, QString &nome);
void cnpjloja(QString &cnpj);
void fechatabelas();
