-- The demo's server database: the company's store, whose homologation NFC-e counter every
-- station of the store shares (no note issued yet).
update lojas set cnpj='11.222.333/0001-81', nome='LOJA DEMONSTRACAO LTDA', fantasia='LOJA DEMONSTRACAO',
  apelido='MATRIZ', cidade='SAO PAULO', uf='SP', nnotateste=0, nnotatestenfce=0
  where codigo=1;
COMMIT;
