#pragma once

namespace zav::shell::menu {

// Function texts of the main menu's commands: the short part of each item's hint, which is
// what access control registers and stores as the function of the item.
inline constexpr const char* kConsultaProcessamento = "1.6 Consulta Processamento";
inline constexpr const char* kCadastroUsuarios = "1.3.1 Cadastro de Usuários";
inline constexpr const char* kLiberarBD = "1.4 Liberar BD";
inline constexpr const char* kConfigurarBD = "1.5 Configurar BD";
inline constexpr const char* kConsultarBanco = "2.4 Consultar Banco de Dados";
inline constexpr const char* kGerarReduzida = "2.8 Gerar Reduzida";
inline constexpr const char* kExcluirDTS = "2.10 Excluir CMPT do Histórico";
inline constexpr const char* kImportarDTS = "2.99 Importar DTS";
inline constexpr const char* kPainel = "6.99 Painel";
inline constexpr const char* kSalvoEmArquivo = "Impressão de Relatório Salvo em Arquivo";
// Report items whose hint is their caption use the caption itself ("Espelho de AIH", ...).

} // namespace zav::shell::menu
