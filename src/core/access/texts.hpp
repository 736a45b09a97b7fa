/*
 * Holds as constant C strings the captions, labels and messages that access control shows. They
 * cover log-on errors, refusals of property changes, range checks, user-maintenance errors and
 * questions, the maintenance window's captions and the names of the user types.
 */
#pragma once

// The texts access control shows, byte for byte.
namespace zav::access::texts {

inline constexpr const char* kControleDeAcesso = "Controle de Acesso";
inline constexpr const char* kConfirmarSenha = "Confirmar Senha";
inline constexpr const char* kManutencaoUsuarios = "Manutenção de Usuários";
inline constexpr const char* kProtecaoAplicacao = "Proteção da Aplicação";
inline constexpr const char* kSobre = "Sobre";
inline constexpr const char* kLogOn = "Log on";
inline constexpr const char* kLogOff = "Log off";
// This text begins and ends with a blank, so the texts placed around it stay apart.
inline constexpr const char* kLogadoEm = " logado em ";
inline constexpr const char* kAcessoAplicacao = "Acesso à Aplicação";
inline constexpr const char* kUsuarioLabel = "Usuário:";
inline constexpr const char* kSenhaLabel = "Senha:";
inline constexpr const char* kNoApp = "Nenhuma Aplicação foi especificada";
inline constexpr const char* kAppNotFound = "Aplicação não cadastrada";
// UserMaintenance puts the application name and ": " in front of this when no user is logged on.
inline constexpr const char* kNoActiveUser = "Nenhum usuário está ativo";
inline constexpr const char* kNoAdmin = "Deve existir um, e somente um, Administrador da Aplicação";
inline constexpr const char* kLogonFirst = "O programa deve chamar Logon primeiro";
inline constexpr const char* kNoUser = "Nenhum Usuário foi especificado";
inline constexpr const char* kUserNotFound = "Usuário não cadastrado";
// UserMaintenance throws this when an id is not among the application's members, or when the
// active user's own row is missing.
inline constexpr const char* kAppUserNotFound = "Usuário não cadastrado nesta Aplicação";
inline constexpr const char* kUserDisabled = "Usuário desabilitado nesta Aplicação";
inline constexpr const char* kInvalidPassword = "Acesso negado: Senha Inválida";
// A password kept from the earlier program: it cannot be checked, so it is never accepted.
inline constexpr const char* kOldFormPassword =
    "Acesso negado: a senha deste usuário foi gravada pelo programa anterior e não pode ser conferida. "
    "Peça ao administrador uma nova senha.";
// These two name the check that failed before the "=>".
inline constexpr const char* kCanBeEnabledNoUser = "CanBeEnabled => Nenhum usuário está ativo";
inline constexpr const char* kCanBeVisibleNoUser = "CanBeVisible => Nenhum usuário está ativo";
inline constexpr const char* kDatabaseError = "AAC DATABASE => corrompido ou inacessível";
// Shown instead of a function's text when its TB_CA_FNCT row is absent.
inline constexpr const char* kFuncaoDesconhecida = "Função desconhecida";

// These four refuse a property change while a user is active.
inline constexpr const char* kPropIBDatabase = "A Propriedade \"IBDatabase\" não foi trocada: Usuário Ativo";
inline constexpr const char* kPropUser = "O usuário não foi trocado: Usuário Ativo";
inline constexpr const char* kPropPassword = "A \"Password\" não foi trocada: Usuário Ativo";
inline constexpr const char* kPropAppName = "A Propriedade \"AppName\" não foi trocada: Usuário Ativo";
// The bounds are written into the texts; changing a checked range means changing the text with it.
inline constexpr const char* kMaxChancesRange = "O valor deve ser de 1 a 10";
inline constexpr const char* kIdleTimeRange = "O valor deve ser de 0(zero) a 999";

// User maintenance.
inline constexpr const char* kManutencaoCaption = "Controle de Acesso - Manutenção";
// The messages from here on are thrown by UserMaintenance. The "Erro:" ones are the caption of an
// EAACMaintenance, often followed by a detail.
inline constexpr const char* kSenhaAtualNaoConfere = "Senha atual não confere";
inline constexpr const char* kNovaSenhaNaoConfirmada = "Nova senha não foi confirmada";
inline constexpr const char* kErroSenha = "Erro: A senha não foi alterada";
inline constexpr const char* kUsuarioJaExiste = "Este Usuário já existe";
// This and kPerguntaExcluir are the questions handed to the confirm callback. A refusal leaves the
// user unchanged.
inline constexpr const char* kPerguntaRenomear = "O nome do usuário será modificado em todas as aplicações";
inline constexpr const char* kErroIncluindo = "Erro: Incluindo usuário";
inline constexpr const char* kErroAtualizacaoUsuario = "Erro: Atualização de usuário";
inline constexpr const char* kPerguntaExcluir = "Este usuário não terá mais acesso a esta aplicação";
inline constexpr const char* kErroExcluir = "Erro: Este usuário não foi excluído";
inline constexpr const char* kErroDireitos = "Erro: Atualização de direitos";
inline constexpr const char* kPerguntaRenomearFuncao = "O nome da função será modificado em todas as aplicações";
inline constexpr const char* kErroFuncoes = "Erro: Atualização de funções";

// Captions of the maintenance window; the pop-up items end in four blanks.
inline constexpr const char* kTabSenha = "Senha";
// Tab captions of the maintenance window.
inline constexpr const char* kTabUsuarios = "Usuários";
inline constexpr const char* kTabPermissoes = "Permissões";
inline constexpr const char* kTabFuncoes = "Funções";
inline constexpr const char* kSenhaAtual = "Senha atual:";
inline constexpr const char* kNovaSenha = "Nova senha:";
inline constexpr const char* kConfirmacao = "Confirmação:";
// The column headers all begin with a blank.
inline constexpr const char* kColUsuario = " Usuário";
inline constexpr const char* kColSenha = " Senha";
inline constexpr const char* kColNome = " Nome";
inline constexpr const char* kColCpf = " CPF";
inline constexpr const char* kColTipo = " Tipo";
inline constexpr const char* kColCriadoPor = " Criado por";
inline constexpr const char* kColGerente = " Gerente";
inline constexpr const char* kColAtivo = " Ativo";
// Sim and Não are the two texts a yes/no value is shown with.
inline constexpr const char* kSim = "Sim";
inline constexpr const char* kNao = "Não";
inline constexpr const char* kGrupoFuncoes = " Funções ";
inline constexpr const char* kMenuDireitos = "Direitos    ";
inline constexpr const char* kMenuIncluir = "Incluir    ";
inline constexpr const char* kMenuExcluir = "Excluir    ";
inline constexpr const char* kMenuVisivel = "Visível    ";
inline constexpr const char* kMenuHabilitada = "Habilitada    ";
// These three function items have no trailing blanks, unlike the items above them.
inline constexpr const char* kMenuUsuarios = "Usuários";
inline constexpr const char* kMenuRenomear = "Renomear";
inline constexpr const char* kMenuExcluirFuncao = "Excluir";
inline constexpr const char* kOK = "OK";
inline constexpr const char* kAplicar = "Aplicar";
inline constexpr const char* kCancelar = "Cancelar";

// Only the letters A, M, O and Z are stored. typeText and typeLetter map them to these texts, and
// type checks compare against them, so renaming one keeps both sides in step.
inline constexpr const char* kTipoAdministrador = "Administrador";
inline constexpr const char* kTipoGerente = "Gerente";
inline constexpr const char* kTipoOperador = "Operador";
inline constexpr const char* kTipoAutorizador = "Autorizador";

} // namespace zav::access::texts
