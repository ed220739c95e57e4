-- Optional: a second store of the demo company and user G's rights to transfer stock to it
-- (the transfer) and to check a transfer received blind. Apply it to the demo's duvel.fdb
-- with isql-fb. A till holding two stores warns about it at every login, as it does in a
-- store.
insert into lojas(codigo,nome,fantasia,apelido,cidade,uf) values(2,'LOJA DEMONSTRACAO FILIAL','FILIAL','FILIAL','SAO PAULO','SP');
update param2 set acesso126='True' where codigo=1;
update param3 set acesso142='True' where codigo=1;
COMMIT;
