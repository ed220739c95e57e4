#include "clonagem.h"

#include "apis.h"
#include "dataset.h"
#include "erros.h"
#include "mensagens.h"
#include "numeracao.h"
#include "rotinas.h"
#include "sqltext.h"
#include "uaguarde.h"
#include "ugeral.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <cmath>
#include <memory>

namespace {

void mostraerro(const QString &prefixo, const std::exception &e)
{
    erro(prefixo + "\r" + nomeclasse(e) + "\r" + textoerro(e));
}

// A floating-point column's value (a rate, a factor) with all its digits, as the shortest text
// that reads back the same double: it is no amount, and the money type's four places would change
// it. Empty when the value is no number.
QString flutuantesql(const Campo &valor)
{
    const QVariant v = valor.valor();
    bool ok = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
    const double d = ok ? v.toDouble() : valor.asString().trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest)
                                  : QString();
}

// One value of the statement, written by the class of its column; `flutuante` for a column the
// table declares floating-point.
QString valorsqlcampo(ClasseColuna tipo,
                      const Campo &campo,
                      const QVariant &troca,
                      bool trocado,
                      bool flutuante)
{
    const Campo valor = trocado ? Campo(campo.nome(), troca) : campo;
    const QString texto = valor.asString().trimmed();
    switch (tipo) {
    case ClasseColuna::Inteiro:
        return texto.isEmpty() ? QStringLiteral("0") : texto;
    case ClasseColuna::Decimal:
        if (texto.isEmpty()) return QStringLiteral("0");
        if (flutuante)
            if (const QString f = flutuantesql(valor); !f.isEmpty()) return f;
        return valor.asMoney().toSql();
    case ClasseColuna::Data: {
        const QDate d = valor.asDate();
        return d.isValid() ? quoted(databanco(d)) : QStringLiteral("null");
    }
    case ClasseColuna::Texto:
        break;
    }
    return quoted(valor.asString());
}

} // namespace

void clonaregistro(const QString &tabela,
                   const QString &sqlorigem,
                   QString &saida,
                   const QString &posta,
                   const QString &gerador,
                   const QString &campochave,
                   const QVariant &novovalor,
                   const QString &campotrocado,
                   const QString &sqldestino)
{
    Q_UNUSED(saida)
    if (!geral) return;
    Dataset &origem = geral->sqlclona1;
    Dataset &destino = geral->sqlclona2;
    try {
        origem.close();
        origem.open(sqlorigem);
        destino.close();
        destino.open(sqldestino);
    } catch (const std::exception &e) {
        mostraerro("1) Erro ao gravar registro clonado ", e);
        return;
    }
    // Row identities of the sale tables belong to one row only.
    const QString t = tabela.trimmed().toLower();
    const bool limpaidunico = t == "saidas" || t == "prodnota" || t == "tipovend";
    try {
        for (origem.first(); !origem.eof(); origem.next()) {
            destino.append();
            for (const QString &campo : origem.fieldNames())
                if (destino.hasField(campo))
                    destino.setField(campo, origem.fieldByName(campo).valor());
            if (!campotrocado.trimmed().isEmpty()) destino.setField(campotrocado, novovalor);
            if (limpaidunico && destino.hasField("idunico"))
                destino.setField("idunico", QVariant());
            if (!campochave.trimmed().isEmpty()) {
                // A copy without a number of its own is not a copy: key 0 would clash with
                // the next one and with any row the station already numbered 0.
                const int chave = Pgenerator(gerador);
                if (chave == 0) {
                    destino.cancel();
                    erro("2) Erro ao gravar registro clonado \rNão foi possível gerar o código "
                         "do registro (" + gerador.trimmed() + ").\rA cópia não foi gravada.");
                    return;
                }
                destino.setField(campochave, chave);
            }
            if (posta != "NAO") destino.post();
        }
    } catch (const std::exception &e) {
        // The copies posted before the failure stay.
        mostraerro("2) Erro ao gravar registro clonado ", e);
    }
}

bool exportatabela(Dataset &origem,
                   const QString &tabela,
                   const QString &sql,
                   QString &ultima,
                   const QString &gerador,
                   const QString &valortroca,
                   const QString &campotroca)
{
    if (!geral) return false;
    const QString nome = tabela.trimmed();
    const bool comgerador = !gerador.trimmed().isEmpty();
    const QString troca = campotroca.trimmed().toUpper();
    std::unique_ptr<Taguarde> espera;
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        espera = std::make_unique<Taguarde>();
        espera->setTexto("Exportando " + nome);
        espera->setProgresso(0);
        espera->show();
    }
    // The driver gives a fixed-point and a floating-point column alike: the table tells them
    // apart.
    QList<TipoCampo> tipos;
    try {
        origem.close();
        origem.setSql(sql.toUpper());
        origem.open();
        tipos = tiposcampos(origem.conexao() ? *origem.conexao() : geral->conexao, nome,
                            origem.fieldNames());
    } catch (...) {
        erro(QStringLiteral("Erro ao ler dados do servidor, possivelmente ele está fora de linha"));
        return false;
    }
    QStringList colunas;
    for (const QString &campo : origem.fieldNames()) {
        const QString c = campo.trimmed().toUpper();
        if (c == "CODIGO" && !comgerador) continue;
        colunas << c;
    }
    const QString cabeca = "insert into " + nome + "(" + colunas.join(',') + ") values(";
    geral->Listaclone.clear();
    const int total = origem.recordCount();
    int feitos = 0;
    for (origem.first(); !origem.eof(); origem.next()) {
        QStringList valores;
        for (int i = 0; i < origem.fieldCount(); ++i) {
            const Campo campo = origem.field(i);
            const QString c = campo.nome().trimmed().toUpper();
            if (c == "CODIGO" && !comgerador) continue;
            // The photo stays on the source station: the copy starts without one.
            if (c == "FOTO") {
                valores << QStringLiteral("null");
                continue;
            }
            const ClasseColuna tipo = classecoluna(origem.fieldType(i));
            if (c == "CODIGO") {
                // No statement with key 0: the list ends here, empty, and the caller stops.
                const int chave = Pgenerator(gerador);
                if (chave == 0) {
                    geral->Listaclone.clear();
                    origem.close();
                    erro("Erro ao exportar " + nome + ": não foi possível gerar o código (" +
                         gerador.trimmed() + ").");
                    return false;
                }
                valores << valorsqlcampo(tipo, campo, chave, true, false);
            } else {
                valores << valorsqlcampo(tipo, campo, valortroca, !troca.isEmpty() && c == troca,
                                         tipos.value(i) == TipoCampo::Flutuante);
            }
        }
        ultima = cabeca + valores.join(',') + ")";
        geral->Listaclone << ultima;
        if (espera) espera->setProgresso(++feitos, total);
    }
    origem.close();
    return true;
}
