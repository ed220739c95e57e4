#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class TConexao;

// What the catalogue of one database already holds, read once and kept current by the
// statements that succeed: tables and columns (with their type while known), indexes,
// constraints, generators, triggers (state, and for those made on Firebird their header and
// source), procedures. The runner asks it before sending a schema statement: one whose
// outcome this already shows (a creation of what exists, a drop or change of what is absent,
// a trigger already in the asked state, a type or source already as asked) is not sent,
// since it would fail or change nothing. A statement it cannot read is always sent; after one
// that changed the schema in a way it does not follow it reads the catalogue again.
namespace schema {

class Presenca
{
public:
    explicit Presenca(TConexao &conexao);

    // True when sending `sql` can change nothing.
    bool decide(const QString &sql);
    // `sql` succeeded: what it made or removed.
    void aplica(const QString &sql);
    // Two statements in a row that together change nothing: a drop of a primary key followed
    // by its creation again with the columns it has now, or an active trigger made inactive
    // and active again.
    bool nadamuda(const QString &primeiro, const QString &segundo);

private:
    struct Gatilho
    {
        bool ativo = true;
        QString tabela, cabecalho, fonte; // empty while unknown
    };
    void le();
    bool temtabela(const QString &t) const { return m_tabelas.contains(t); }
    bool temcoluna(const QString &t, const QString &c) const
    {
        return m_colunas.contains(t + '.' + c);
    }
    QString chaveindice(const QString &indice, const QString &tabela) const;
    bool mesmachave(const QString &apaga, const QString &cria);

    TConexao &m_conexao;
    bool m_lido = false;
    bool m_mysql = false;
    QSet<QString> m_tabelas;
    QHash<QString, QString> m_colunas; // "TABELA.COLUNA" -> type ("" when unknown)
    QHash<QString, QString> m_sistema; // "TABELA.COLUNA" -> "nulo colacao" (Firebird)
    QHash<QString, int> m_posicoes;    // "TABELA.COLUNA" -> position from 0 (Firebird)
    QHash<QString, bool> m_indices;    // name (MySQL: "TABELA.NOME") -> active
    QSet<QString> m_restricoes, m_geradores, m_procedimentos;
    QHash<QString, QString> m_fontesproc;         // procedure -> its body ("" while unknown)
    QHash<QString, QStringList> m_parametrosproc; // procedure -> "IN|OUT NAME TYPE" in order
    int m_nomemaximo = 0;                         // characters of a name (Firebird)
    QHash<QString, QString> m_chaves;             // primary key -> its columns in order
    QHash<QString, Gatilho> m_gatilhos;
};

} // namespace schema
