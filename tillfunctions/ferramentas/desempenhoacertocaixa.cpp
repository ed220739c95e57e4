// Measures the login's mend of the cash rows (acertacaixacomservidor): the station's movements
// whose copy the back office lacks sent, its settlements' entries copied back. On a till whose
// cash book holds DAYS days of 100 movements each (365 unless given: a year, 36,500 rows), every
// copy at the back office (a Firebird database of the installation folder standing for it), and 700
// cash commands waiting in the traffic queue, half of them naming movements of the till.
// The first login after this version (no copy marked yet) and a later one, each RUNS times (5
// unless given); then the same on a week of history, and the ratio. Goal: the mend does not grow
// with the history (a year within 1.5 times a week), and a later login's takes under 0.5 s.
//
//   desempenhoacertocaixa [DAYS] [RUNS]
#include "core/conexao.h"
#include "core/dataset.h"
#include "core/filas.h"
#include "core/gravacao.h"
#include "core/rotinas.h"
#include "core/sqltext.h"
#include "core/transacaoconexao.h"
#include "core/ugeral.h"
#include "testsupport/instalacao.h"
#include "testsupport/roteiro.h"
#include "ucaixa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void falha(const char *oque)
{
    std::printf("%s: %s\n", oque, qPrintable(ultimafalhagravacao()));
    std::exit(1);
}

// `dias` days of 100 movements of this station up to today, on the connection given: the
// till's rows (its own codes) or the back office's copies.
void movimentos(TConexao &c, int dias, const QString &serie, bool servidor)
{
    const QString bloco = QStringLiteral(
        "execute block as declare variable d integer = 0; declare variable i integer; "
        "declare variable n integer = 0; begin "
        "while (d < %1) do begin i = 0; while (i < 100) do begin n = n + 1; "
        "insert into fcaixa (codigo, data, hora, nseriehd, numerodeordempdv, numerounico, "
        "formapagto, nomeforma, operador, sangria, historico, codloja) values (%2, "
        "dateadd(-:d day to current_date), '12:00:00', '%3', :n, 'U' || :n || '%3', 1, "
        "'DINHEIRO', 'G', 10, 'SANGRIA', 1); i = i + 1; end d = d + 1; end end");
    if (!gravaemtransacao(c, [&](TransacaoGravacao &t) {
            t.exige(bloco.arg(dias).arg(servidor ? QStringLiteral("null") : QStringLiteral(":n"),
                                        serie));
            return true;
        }))
        falha("movements not written");
}

// 700 cash commands in the traffic queue, as a day of the server away leaves them: removals
// and copies of movements of the till and of other stations.
void fila(int dias, const QString &serie)
{
    for (int i = 1; i <= 700; ++i) {
        const bool dotill = i % 2 == 0;
        const int n = dotill ? std::max(1, dias * 100 - i) : 1000000 + i;
        const QString unico = "U" + QString::number(n) + (dotill ? serie : QStringLiteral("X"));
        const QString comando =
            i % 4 < 2 ? "delete from FCAIXA where numerounico=" + quoted(unico)
                      : "insert into FCAIXA(CODIGO,NUMEROUNICO,NSERIEHD,SANGRIA) VALUES(0," +
                            quoted(unico) + "," + quoted(serie) + ",10)";
        if (!exportapdv(QStringLiteral("9999999"), comando, QStringLiteral("FIM"), {},
                        QStringLiteral("NAO")))
            falha("queue not written");
    }
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Medida
{
    double primeira = 0;
    double seguintes = 0;
};

// The mend on a till of `dias` days, the first time and then `vezes` times more.
Medida mede(int dias, int vezes)
{
    InstalacaoTeste inst(InstalacaoTeste::Opcoes{.trafego = true});
    MensageiroConsole console;
    if (!QFile::copy(InstalacaoTeste::modelo(QStringLiteral("s.fdb")),
                     inst.arquivo(QStringLiteral("servidor.fdb"))))
        falha("server database not made");
    QFile::setPermissions(inst.arquivo(QStringLiteral("servidor.fdb")),
                          QFile::ReadOwner | QFile::WriteOwner);
    geral->conexao.conecta();
    const QMap<QString, QString> parametros = geral->conexao.params();
    geral->pdv.beforeConnect = [parametros](TConexao &c) {
        c.limpaParams();
        for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
            c.setParam(it.key(), it.value());
        c.setParam(QStringLiteral("Database"), QStringLiteral("c:\\duvela\\servidor.fdb"));
    };
    geral->usua = QStringLiteral("G");
    geral->datahoje = QDate::currentDate();
    const QString serie = esquerda(serialvolume(QStringLiteral("C")).trimmed(), 20);
    QElapsedTimer t;
    t.start();
    movimentos(geral->conexao, dias, serie, false);
    movimentos(geral->pdv, dias, serie, true);
    fila(dias, serie);
    for (const char *sql : {"execute procedure ativaindices"})
        (void)gravabanco(QLatin1String(sql));
    std::printf("  %d days, %d movements at each side, 700 queued: made in %lld ms\n", dias,
                dias * 100, static_cast<long long>(t.elapsed()));
    Medida m;
    t.restart();
    acertacaixacomservidor();
    m.primeira = double(t.nsecsElapsed()) / 1e6;
    std::vector<double> v;
    for (int i = 0; i < vezes; ++i) {
        t.restart();
        acertacaixacomservidor();
        v.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    m.seguintes = mediana(v);
    Dataset d(&geral->pdv);
    d.open(QStringLiteral("select count(*) from fcaixa"));
    if (d.field(0).asInteger() != dias * 100)
        std::printf("  the back office holds %d copies, not %d\n", d.field(0).asInteger(),
                    dias * 100);
    geral->pdv.desconecta();
    geral->conexao.desconecta();
    return m;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int dias = argc > 1 ? std::max(7, atoi(argv[1])) : 365;
    const int vezes = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    std::printf("the login's mend of the cash rows\n");
    const Medida ano = mede(dias, vezes);
    std::printf("  first login %.1f ms, later logins %.1f ms (median of %d)\n", ano.primeira,
                ano.seguintes, vezes);
    const Medida semana = mede(7, vezes);
    std::printf("  first login %.1f ms, later logins %.1f ms (median of %d)\n", semana.primeira,
                semana.seguintes, vezes);
    const double razao = ano.seguintes / std::max(0.001, semana.seguintes);
    const bool cresce = razao > 1.5;
    const bool lenta = ano.seguintes > 500;
    std::printf("%d days against 7: %.2f times (goal: at most 1.5) %s\n", dias, razao,
                cresce ? "NOT MET" : "met");
    std::printf("a later login's mend %.1f ms (goal: under 500 ms) %s\n", ano.seguintes,
                lenta ? "NOT MET" : "met");
    return cresce || lenta ? 1 : 0;
}
