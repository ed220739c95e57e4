-- The demo installation: a store, the start-up form's default account, a seller, cash and a
-- handful of products. Applied once to a new duvel.fdb (a copy of the template) by
-- scripts/run.sh; installation data, not part of the till.

-- the store (the CNPJ is a valid one, so the till does not ask for it at the first login), a
-- small business of the Simples Nacional (tax regime 1)
update lojas set crt='1', cnpj='11.222.333/0001-81', nome='LOJA DEMONSTRACAO LTDA', fantasia='LOJA DEMONSTRACAO',
  apelido='MATRIZ', endereco='RUA DAS FLORES', numero='100', bairro='CENTRO', cidade='SAO PAULO',
  codcidade='3550308', uf='SP', cep='01001-000', fone='(11) 3333-4444', inscricao='111.111.111.111',
  codigopais='1058'
  where codigo=1;

-- the default account of the start-up form: user G, password S. PARAM190 keeps the fiscal-note
-- transmitter from being downloaded on a till that has none.
insert into param(codigo,usuario,senha) values(1,'G','S');
update param set ACESSO1='True', ACESSO2='True', ACESSO3='True', ACESSO4='True', ACESSO5='True', ACESSO6='True', ACESSO7='True', ACESSO8='True', ACESSO9='True', ACESSO10='True', ACESSO11='True', ACESSO12='True', ACESSO13='True', ACESSO14='True', ACESSO15='True', ACESSO16='True', ACESSO17='True', ACESSO18='True', ACESSO19='True', ACESSO20='True', ACESSO21='True', ACESSO22='True', ACESSO23='True', ACESSO24='True', ACESSO25='True', ACESSO26='True', ACESSO27='True', ACESSO28='True', ACESSO29='True', ACESSO30='True', ACESSO31='True', ACESSO32='True', ACESSO33='True', ACESSO34='True', ACESSO35='True', ACESSO36='True', ACESSO37='True', ACESSO38='True', ACESSO39='True', ACESSO40='True', ACESSO41='True', ACESSO42='True', ACESSO43='True', ACESSO44='True', ACESSO45='True', ACESSO46='True', ACESSO47='True', ACESSO48='True', ACESSO49='True', ACESSO50='True', ACESSO51='True', ACESSO52='True', ACESSO53='True', ACESSO54='True', ACESSO55='True', ACESSO56='True', ACESSO57='True', ACESSO58='True', ACESSO59='True', ACESSO60='True', ACESSO61='True', ACESSO62='True', ACESSO63='True', ACESSO64='True', ACESSO65='True', ACESSO66='True', ACESSO67='True', ACESSO68='True', ACESSO69='True', ACESSO70='True', ACESSO71='True', ACESSO72='True', ACESSO73='True', ACESSO74='True', ACESSO75='True', ACESSO76='True', ACESSO77='True', ACESSO78='True', ACESSO79='True', ACESSO80='True', ACESSO81='True', ACESSO82='True', ACESSO83='True', ACESSO84='True', ACESSO85='True', ACESSO86='True', ACESSO87='True', ACESSO88='True', ACESSO89='True', ACESSO90='True', ACESSO91='True', ACESSO92='True', ACESSO93='True', ACESSO94='True', ACESSO95='True', ACESSO96='True', ACESSO97='True', ACESSO98='True', ACESSO99='True', ACESSO100='True' where codigo=1;
-- the product registration: insert, save, delete, search and clone (ACESSO5_5 would bar the
-- price tab)
update param set ACESSO5_1='True', ACESSO5_2='True', ACESSO5_3='True', ACESSO5_4='True', ACESSO5_6='True' where codigo=1;
-- the group registry: insert, save, delete and the tax update of a group's products
update param set ACESSO2_1='True', ACESSO2_2='True', ACESSO2_3='True', ACESSO2_4='True' where codigo=1;
-- the cash movements: insert, save and delete
update param set ACESSO60_1='True', ACESSO60_2='True', ACESSO60_3='True' where codigo=1;
-- the port of the text papers of both users (the supply and withdrawal voucher of function 18),
-- LPT1 as the cash closing's, which portas.ini points at lpt1.txt
update param set PORTAORCAMENTO='LPT1' where codigo=1;
-- param2: the report builder (function 15) among the user's rights
insert into param2(codigo,usuario,param190,ndecvalor,ndecvalorvenda,ndecquantidade,acesso115) values(1,'G','True',2,2,3,'True');
-- param3: the exchange of goods (function 07)
insert into param3(codigo,usuario,acesso141) values(1,'G','True');
-- a cashier: user CAIXA1, password 1, stored enciphered as the settings form stores a new
-- password. The sale and the blind cash closing: the cash movements (function 02) to enter
-- the amount counted, inserted and saved, and the blind closing report (ACESSO118); none of
-- the manager's rights.
insert into param(codigo,usuario,senha) values(2,'CAIXA1','6308F42CACF427D435D255F7027F511DA01C61D4DAFAED2224B592BBDE');
update param set ACESSO60='True', ACESSO60_1='True', ACESSO60_2='True', PORTAORCAMENTO='LPT1' where codigo=2;
insert into param2(codigo,usuario,param190,ndecvalor,ndecvalorvenda,ndecquantidade,acesso118) values(2,'CAIXA1','True',2,2,3,'True');
insert into param3(codigo,usuario) values(2,'CAIXA1');
-- a new user is numbered past these
set generator GEN_PARAM_ID to 2;

-- sellers: one to sell, one to authorise
insert into vendedor(codigo,nome,titulo,senha) values(1,'VENDEDOR DEMONSTRACAO','VENDEDOR','1');
insert into vendedor(codigo,nome,titulo,senha) values(2,'GERENTE DEMONSTRACAO','GERENTE','2');

-- cash
insert into formas(codigo,tipo,acrescimo,nparcelas,primeira_parcela,intervalo,nome_ecf,gaveta,formanfe)
  values(1,'DINHEIRO',0,0,0,0,'Dinheiro','SIM','01');

-- the brand and the units of the products, which the product registration requires
insert into marcas(codigo,marca) values(1,'DEMONSTRACAO');
insert into unidades(codigo,unidade,descricao) values(1,'UN','UNIDADE');
insert into unidades(codigo,unidade,descricao) values(2,'KG','QUILOGRAMA');
-- new brands and units are numbered past these
set generator GEN_MARCAS_ID to 1;
set generator GEN_UNIDADES_ID to 2;

-- products with their barcodes; as goods a store of the Simples Nacional sells taxed within the
-- regime without credit (CSOSN 102, CFOP 5102)
insert into grupos(grupo,codigo,nome_grupo) values(1,1,'MERCEARIA');
insert into subgrupo(codigo,subgrupo,nomesubgrupo) values(1,1,'GERAL');
set generator GEN_GRUPOS_ID to 1;
set generator GEN_SUBGRUPO_ID to 1;
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('1','CAFE TORRADO 500G','CAFE TORRADO 500G','UN','DEMONSTRACAO','7890000010016',1,1,'P',11.34,18.90,18.90,18,100,'0','102','5102','09012100','SIM','SIM','2024-01-01');
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('2','ARROZ BRANCO 5KG','ARROZ BRANCO 5KG','UN','DEMONSTRACAO','7890000010023',1,1,'P',16.50,27.50,27.50,18,100,'0','102','5102','10063021','SIM','SIM','2024-01-01');
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('3','FEIJAO CARIOCA 1KG','FEIJAO CARIOCA 1KG','UN','DEMONSTRACAO','7890000010030',1,1,'P',5.39,8.99,8.99,18,100,'0','102','5102','07133399','SIM','SIM','2024-01-01');
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('4','LEITE INTEGRAL 1L','LEITE INTEGRAL 1L','UN','DEMONSTRACAO','7890000010047',1,1,'P',3.29,5.49,5.49,18,100,'0','102','5102','04012010','SIM','SIM','2024-01-01');
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('5','BANANA PRATA','BANANA PRATA','KG','DEMONSTRACAO','7890000010054',1,1,'P',4.19,6.98,6.98,18,100,'0','102','5102','08039000','SIM','SIM','2024-01-01');
insert into produtos(codigo,descricao,descricaonf,unidade,marca,codigo_barra,grupo,subgrupo,produto_servico,prcusto,prvenda,prvendapdv,icms_saida,estoque,origem_mercadoria,situacao_tributaria,cfop,codigoncm,baixaestoque,ativo,dt_cadastro) values('6','SABAO EM PO 1KG','SABAO EM PO 1KG','UN','DEMONSTRACAO','7890000010061',1,1,'P',7.74,12.90,12.90,18,100,'0','102','5102','34022000','SIM','SIM','2024-01-01');
-- a new product is numbered past these
set generator GEN_PRODUTOS_ID to 6;

-- the station's NFC-e series is already set (series 1, no note issued yet), so the first login
-- does not ask for it
update lojas set ultimanotamod65=0, nseriemod65=1 where codigo=1;

COMMIT;
