/*
 * Moves the SAT settings between an INI file, the fields of one struct and the objects that the
 * device and printing code take. le fills the fields from the file over their defaults, and grava
 * writes them back through escreve under the same section and key names. dispositivo,
 * impressoraextrato and rede build new objects from the fields without changing them, while
 * definerede copies a network description into the fields. Network choices are held as list
 * positions, so the order of the word lists is part of the file format. A field changed in memory
 * reaches the file only through grava, and a later le discards it otherwise.
 */
#include "configuracaosat.h"

#include "core/inifile.h"
#include "core/paths.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>

QString ConfiguracaoSAT::assinaturapadrao()
{
    // a fixed value of the right length, which no device takes for a real signature
    QString r;
    // Each SHA-256 digest adds 64 hexadecimal characters: five rounds give 320, still short of
    // 344, and the sixth gives 384, which is then cut. The counter in the hashed text makes the
    // blocks differ, and the result is the same on every call.
    for (int i = 0; r.size() < 344; ++i)
        r += QString::fromLatin1(
            QCryptographicHash::hash("balcora" + QByteArray::number(i), QCryptographicHash::Sha256)
                .toHex());
    return r.left(344);
}

// Resets the whole struct first, so nothing from an earlier load or an unsaved edit survives.
// After that reset, a field passed as its own fallback in the reads below stands for its default.
void ConfiguracaoSAT::le(const QString &arquivo)
{
    *this = ConfiguracaoSAT();
    const IniFile ini(arquivo);
    const QString sat = QStringLiteral("SAT");
    modelo = ini.readInteger(sat, QStringLiteral("Modelo"), modelo);
    arqLog = ini.readString(sat, QStringLiteral("ArqLog"), arqLog);
    nomeDLL = ini.readString(sat, QStringLiteral("NomeDLL"), nomeDLL);
    codigoAtivacao = ini.readString(sat, QStringLiteral("CodigoAtivacao"), codigoAtivacao);
    codigoUF = ini.readString(sat, QStringLiteral("CodigoUF"), codigoUF);
    numeroCaixa = ini.readInteger(sat, QStringLiteral("NumeroCaixa"), numeroCaixa);
    ambiente = ini.readInteger(sat, QStringLiteral("Ambiente"), ambiente);
    paginaDeCodigo = ini.readInteger(sat, QStringLiteral("PaginaDeCodigo"), paginaDeCodigo);
    bool ok = false;
    // Parsed and printed again to get two decimals: "0.1" becomes "0.10". Text that is no number,
    // such as "0,07" with a comma, leaves the default in place.
    const double versao = ini.readString(sat, QStringLiteral("versaoDadosEnt")).toDouble(&ok);
    if (ok) versaoDadosEnt = QString::number(versao, 'f', 2);
    formatarXML = ini.readBool(sat, QStringLiteral("FormatarXML"), formatarXML);
    salvarCFe = ini.readBool(sat, QStringLiteral("SalvarCFe"), salvarCFe);
    salvarCFeCanc = ini.readBool(sat, QStringLiteral("SalvarCFeCanc"), salvarCFeCanc);
    salvarEnvio = ini.readBool(sat, QStringLiteral("SalvarEnvio"), salvarEnvio);
    separarPorCNPJ = ini.readBool(sat, QStringLiteral("SepararPorCNPJ"), separarPorCNPJ);
    separarPorMES = ini.readBool(sat, QStringLiteral("SepararPorMES"), separarPorMES);
    QList<int> codigos;
    // Commas, semicolons and spaces all separate codes, and pieces that are not positive numbers
    // are dropped: "11003, abc;11099" gives 11003 and 11099.
    for (const QString &t :
         ini.readString(sat, QStringLiteral("SessaoInexistente"))
             .split(QRegularExpression(QStringLiteral("[,; ]")), Qt::SkipEmptyParts))
        if (t.toInt() > 0) codigos << t.toInt();
    // a key empty or of no number keeps 11003: with no code every journal would stay
    if (!codigos.isEmpty()) sessaoInexistente = codigos;

    const QString pos = QStringLiteral("PosPrinter");
    posModelo = ini.readInteger(pos, QStringLiteral("Modelo"), posModelo);
    posPorta = ini.readString(pos, QStringLiteral("Porta"), posPorta);
    posPaginaDeCodigo = ini.readInteger(pos, QStringLiteral("PaginaDeCodigo"), posPaginaDeCodigo);
    posParams = ini.readString(pos, QStringLiteral("ParamsString"), posParams);
    colunas = ini.readInteger(pos, QStringLiteral("Colunas"), colunas);
    espacoLinhas = ini.readInteger(pos, QStringLiteral("EspacoLinhas"), espacoLinhas);
    linhasEntreCupons =
        ini.readInteger(pos, QStringLiteral("LinhasEntreCupons"), linhasEntreCupons);

    const QString emit_ = QStringLiteral("Emit");
    emitCNPJ = ini.readString(emit_, QStringLiteral("CNPJ"));
    emitIE = ini.readString(emit_, QStringLiteral("IE"));
    emitIM = ini.readString(emit_, QStringLiteral("IM"));
    regTributario = ini.readInteger(emit_, QStringLiteral("RegTributario"), 0);
    regTribISSQN = ini.readInteger(emit_, QStringLiteral("RegTribISSQN"), 0);
    indRatISSQN = ini.readInteger(emit_, QStringLiteral("IndRatISSQN"), 0);

    swhCNPJ = ini.readString(QStringLiteral("SwH"), QStringLiteral("CNPJ"), swhCNPJ);
    swhAssinatura =
        ini.readString(QStringLiteral("SwH"), QStringLiteral("Assinatura"), swhAssinatura);

    const QString f = QStringLiteral("Fortes");
    usarFortes = ini.readBool(f, QStringLiteral("UsarFortes"), true);
    // This key alone settles the pair: with both keys true in the file, usarFortes ends false;
    // with both false, it ends true.
    usarEscPos = ini.readBool(f, QStringLiteral("Usarescpos"), true);
    // the two boxes exclude each other, and the ESC/POS one is read last
    usarFortes = !usarEscPos;
    largura = ini.readInteger(f, QStringLiteral("Largura"), largura);
    margemTopo = ini.readInteger(f, QStringLiteral("MargemTopo"), margemTopo);
    margemFundo = ini.readInteger(f, QStringLiteral("MargemFundo"), margemFundo);
    margemEsquerda = ini.readInteger(f, QStringLiteral("MargemEsquerda"), margemEsquerda);
    margemDireita = ini.readInteger(f, QStringLiteral("MargemDireita"), margemDireita);
    preview = ini.readBool(f, QStringLiteral("Preview"), preview);
    impressora = ini.readString(QStringLiteral("Printer"), QStringLiteral("Name"));
    imprimirItemUmaLinha =
        ini.readBool(QStringLiteral("EscPos"), QStringLiteral("ImprimirItemUmaLinha"), false);

    const QString r = QStringLiteral("Rede");
    // The list positions are taken as they come, even out of range; rede() deals with that when it
    // turns them into words.
    redeTipoInter = ini.readInteger(r, QStringLiteral("tipoInter"), 0);
    redeTipoLan = ini.readInteger(r, QStringLiteral("tipoLan"), 0);
    redeSSID = ini.readString(r, QStringLiteral("SSID"));
    redeSeg = ini.readInteger(r, QStringLiteral("seg"), 0);
    redeCodigo = ini.readString(r, QStringLiteral("codigo"));
    redeIP = ini.readString(r, QStringLiteral("lanIP"));
    redeMask = ini.readString(r, QStringLiteral("lanMask"));
    redeGW = ini.readString(r, QStringLiteral("lanGW"));
    redeDNS1 = ini.readString(r, QStringLiteral("lanDNS1"));
    redeDNS2 = ini.readString(r, QStringLiteral("lanDNS2"));
    redeUsuario = ini.readString(r, QStringLiteral("usuario"));
    redeSenha = ini.readString(r, QStringLiteral("senha"));
    redeProxy = ini.readInteger(r, QStringLiteral("proxy"), 0);
    redeProxyIP = ini.readString(r, QStringLiteral("proxy_ip"));
    redeProxyPorta = ini.readInteger(r, QStringLiteral("proxy_porta"), 0);
    redeProxyUser = ini.readString(r, QStringLiteral("proxy_user"));
    redeProxySenha = ini.readString(r, QStringLiteral("proxy_senha"));
}

bool ConfiguracaoSAT::grava(const QString &arquivo, QString *falha) const
{
    IniFile ini(arquivo);
    // one write of the file: the activation code and the rest, or none of them
    const bool ok = ini.writeTogether([&] { escreve(ini); });
    if (!ok && falha) *falha = ini.ultimafalha();
    return ok;
}

// Must stay the mirror of le, key by key. A field left out here would lose its edits at the next
// load, which would find the old value in the file or fall back to the default.
void ConfiguracaoSAT::escreve(IniFile &ini) const
{
    // The three helpers differ only in value type. They take section and key as Latin-1 literals,
    // so those names must stay within that character set.
    auto s = [&](const char *secao, const char *chave, const QString &v) {
        ini.writeString(QLatin1String(secao), QLatin1String(chave), v);
    };
    auto i = [&](const char *secao, const char *chave, int v) {
        ini.writeInteger(QLatin1String(secao), QLatin1String(chave), v);
    };
    auto b = [&](const char *secao, const char *chave, bool v) {
        ini.writeBool(QLatin1String(secao), QLatin1String(chave), v);
    };
    i("SAT", "Modelo", modelo);
    s("SAT", "ArqLog", arqLog);
    s("SAT", "NomeDLL", nomeDLL);
    s("SAT", "CodigoAtivacao", codigoAtivacao);
    s("SAT", "CodigoUF", codigoUF);
    i("SAT", "NumeroCaixa", numeroCaixa);
    i("SAT", "Ambiente", ambiente);
    i("SAT", "PaginaDeCodigo", paginaDeCodigo);
    bool numero = false;
    // Applies the same two-decimal form as le, so what is written can be read back: "0.1" goes out
    // as "0.10", and text that is no number goes out as "0.07".
    const double v = versaoDadosEnt.toDouble(&numero);
    s("SAT", "versaoDadosEnt", QString::number(numero ? v : 0.07, 'f', 2));
    b("SAT", "FormatarXML", formatarXML);
    b("SAT", "SalvarCFe", salvarCFe);
    b("SAT", "SalvarCFeCanc", salvarCFeCanc);
    b("SAT", "SalvarEnvio", salvarEnvio);
    b("SAT", "SepararPorCNPJ", separarPorCNPJ);
    b("SAT", "SepararPorMES", separarPorMES);
    QStringList codigos;
    for (int c : sessaoInexistente)
        codigos << QString::number(c);
    // Joined by a comma, one of the separators le splits on. An empty list is written as an empty
    // value, which le reads as 11003 again.
    s("SAT", "SessaoInexistente", codigos.join(u','));
    i("PosPrinter", "Modelo", posModelo);
    s("PosPrinter", "Porta", posPorta);
    i("PosPrinter", "PaginaDeCodigo", posPaginaDeCodigo);
    s("PosPrinter", "ParamsString", posParams);
    i("PosPrinter", "Colunas", colunas);
    i("PosPrinter", "EspacoLinhas", espacoLinhas);
    i("PosPrinter", "LinhasEntreCupons", linhasEntreCupons);
    s("Emit", "CNPJ", emitCNPJ);
    s("Emit", "IE", emitIE);
    s("Emit", "IM", emitIM);
    i("Emit", "RegTributario", regTributario);
    i("Emit", "RegTribISSQN", regTribISSQN);
    i("Emit", "IndRatISSQN", indRatISSQN);
    s("SwH", "CNPJ", swhCNPJ);
    s("SwH", "Assinatura", swhAssinatura);
    b("Fortes", "UsarFortes", usarFortes);
    b("Fortes", "Usarescpos", usarEscPos);
    i("Fortes", "Largura", largura);
    i("Fortes", "MargemTopo", margemTopo);
    i("Fortes", "MargemFundo", margemFundo);
    i("Fortes", "MargemEsquerda", margemEsquerda);
    i("Fortes", "MargemDireita", margemDireita);
    b("Fortes", "Preview", preview);
    s("Printer", "Name", impressora);
    b("EscPos", "ImprimirItemUmaLinha", imprimirItemUmaLinha);
    // Goes out as a position, not a word: WIFI is written as 1. The same holds for tipoLan and
    // seg.
    i("Rede", "tipoInter", redeTipoInter);
    i("Rede", "tipoLan", redeTipoLan);
    s("Rede", "SSID", redeSSID);
    i("Rede", "seg", redeSeg);
    s("Rede", "codigo", redeCodigo);
    s("Rede", "lanIP", redeIP);
    s("Rede", "lanMask", redeMask);
    s("Rede", "lanGW", redeGW);
    s("Rede", "lanDNS1", redeDNS1);
    s("Rede", "lanDNS2", redeDNS2);
    s("Rede", "usuario", redeUsuario);
    s("Rede", "senha", redeSenha);
    i("Rede", "proxy", redeProxy);
    s("Rede", "proxy_ip", redeProxyIP);
    i("Rede", "proxy_porta", redeProxyPorta);
    s("Rede", "proxy_user", redeProxyUser);
    s("Rede", "proxy_senha", redeProxySenha);
}

// Builds a new object at each call, so a later change to these fields reaches the device only when
// the result is built and handed over again.
sat::ConfiguracaoDispositivo ConfiguracaoSAT::dispositivo() const
{
    sat::ConfiguracaoDispositivo d;
    d.biblioteca = nomeDLL;
    // The code becomes bytes here; characters outside Latin-1 do not survive the conversion.
    d.codigoAtivacao = codigoAtivacao.toLatin1();
    d.pastaVendas = QStringLiteral("c:\\duvela\\sat\\vendas");
    d.pastaCancelamentos = QStringLiteral("c:\\duvela\\sat\\cancelamentos");
    d.pastaEnvio = QStringLiteral("c:\\duvela\\sat\\envio");
    d.salvarCFe = salvarCFe;
    d.salvarCFeCanc = salvarCFeCanc;
    d.salvarEnvio = salvarEnvio;
    d.separarPorCNPJ = separarPorCNPJ;
    d.separarPorMes = separarPorMES;
    // arqLog is appended to the folder, so it has to be a bare file name or a path below it:
    // "logsat.log" gives c:\duvela\logsat.log. A full path in the setting would not work.
    d.arquivoLog = "c:\\duvela\\" + arqLog;
    // Captures nothing, so the returned object can outlive this one.
    d.local = [](const QString &n) { return caminho(n); };
    return d;
}

extratosat::Impressora ConfiguracaoSAT::impressoraextrato() const
{
    extratosat::Impressora i;
    i.escpos = escpos();
    // Zero or a negative number in the file would leave no line to print on, so it falls back to
    // 48 columns, the field's default.
    i.opcoes.colunas = colunas > 0 ? colunas : 48;
    i.opcoes.umalinha = imprimirItemUmaLinha;
    i.opcoes.linhasentrecupons = linhasEntreCupons;
    i.opcoes.espacolinhas = espacoLinhas;
    i.porta = posPorta;
    // Same rule for the page: a width of 0 or less becomes 80.
    i.pagina.largura = largura > 0 ? largura : 80;
    // QMarginsF takes left, top, right, bottom, which is not the order of the fields. The defaults
    // give 2, 2, 2, 4, with the 4 at the bottom.
    i.pagina.margens = QMarginsF(margemEsquerda, margemTopo, margemDireita, margemFundo);
    i.previa = preview;
    i.impressora = impressora;
    return i;
}

// The static list is built once and lives as long as the program, so the returned reference stays
// valid. Add new words at the end: swapping the two would make a stored 0 mean WIFI.
const QStringList &ConfiguracaoSAT::tiposinterface()
{
    static const QStringList l = {QStringLiteral("ETHE"), QStringLiteral("WIFI")};
    return l;
}

// Positions 0 to 2 are what tipoLan holds in the file, so the order is fixed here too.
const QStringList &ConfiguracaoSAT::tiposlan()
{
    static const QStringList l = {QStringLiteral("DHCP"), QStringLiteral("PPPoE"),
                                  QStringLiteral("IPFIX")};
    return l;
}

// Positions 0 to 3 are what seg holds in the file; a stored 2 reads as WPA-PERSONAL.
const QStringList &ConfiguracaoSAT::segurancas()
{
    static const QStringList l = {QStringLiteral("NONE"), QStringLiteral("WEP"),
                                  QStringLiteral("WPA-PERSONAL"), QStringLiteral("WPA-ENTERPRISE")};
    return l;
}

sat::RedeSAT ConfiguracaoSAT::rede() const
{
    sat::RedeSAT r;
    // value() returns its second argument for an index outside the list, negative ones included,
    // so a stored 5 gives ETHE instead of a failed access. The LAN type and the security mode are
    // guarded the same way.
    r.tipoInter = tiposinterface().value(redeTipoInter, tiposinterface().first());
    r.tipoLan = tiposlan().value(redeTipoLan, tiposlan().first());
    r.SSID = redeSSID;
    r.seg = segurancas().value(redeSeg, segurancas().first());
    r.codigo = redeCodigo;
    r.lanIP = redeIP;
    r.lanMask = redeMask;
    r.lanGW = redeGW;
    r.lanDNS1 = redeDNS1;
    r.lanDNS2 = redeDNS2;
    r.usuario = redeUsuario;
    r.senha = redeSenha;
    // Held within 0 to 2 whatever the file says: 7 becomes 2 and -1 becomes 0.
    r.proxy = std::clamp(redeProxy, 0, 2);
    r.proxy_ip = redeProxyIP;
    r.proxy_porta = redeProxyPorta;
    r.proxy_user = redeProxyUser;
    r.proxy_senha = redeProxySenha;
    return r;
}

// The inverse of rede() for words found in the lists. It changes only the fields in memory; grava
// has to follow for the file to keep them.
void ConfiguracaoSAT::definerede(const sat::RedeSAT &r)
{
    // Finds a word's position without regard to case, so "wifi" gives 1. An unknown or empty word
    // gives 0, the same first entry that rede() falls back to.
    const auto indice = [](const QStringList &l, const QString &v) {
        for (int i = 0; i < l.size(); ++i)
            if (l[i].compare(v, Qt::CaseInsensitive) == 0) return i;
        return 0;
    };
    redeTipoInter = indice(tiposinterface(), r.tipoInter);
    redeTipoLan = indice(tiposlan(), r.tipoLan);
    redeSSID = r.SSID;
    redeSeg = indice(segurancas(), r.seg);
    redeCodigo = r.codigo;
    redeIP = r.lanIP;
    redeMask = r.lanMask;
    redeGW = r.lanGW;
    redeDNS1 = r.lanDNS1;
    redeDNS2 = r.lanDNS2;
    redeUsuario = r.usuario;
    redeSenha = r.senha;
    // Kept as given, without the limits: rede() applies them on the way out, while escreve writes
    // this raw number.
    redeProxy = r.proxy;
    redeProxyIP = r.proxy_ip;
    redeProxyPorta = r.proxy_porta;
    redeProxyUser = r.proxy_user;
    redeProxySenha = r.proxy_senha;
}
