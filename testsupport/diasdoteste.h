#pragma once

#include <QDate>
#include <QString>

// A test run may cross midnight: what it writes before and after carries two days, and a
// test that compares two runs, or sells a day and closes it, must not tell them apart.

// The day the test began on: taken by the test program's first process as it starts and
// handed to the processes it starts (a kill test's runs) through the environment.
QDate diadoteste();

// The text with each date of a day the test has run on (from diadoteste() to today) written
// "DIA", in the forms the till and its databases write a date (dd/MM/yyyy, yyyy-MM-dd and the
// month first of the embedded engine's literals): a picture of rows names each run's own day
// alike.
QString nomeiadiasdoteste(QString texto);

// While it lives the till's calendar (core/calendario.h) reads the day the test began on: a
// test that sells a whole day and closes it closes that day, wherever midnight falls.
class DiaFixo
{
public:
    DiaFixo();
    ~DiaFixo();
    DiaFixo(const DiaFixo &) = delete;
    DiaFixo &operator=(const DiaFixo &) = delete;
};
