// Declared result columns of the login queries, in declared order.
#include "dmcon.h"

#include <iterator>

namespace wifv {

// Returns the columns declared for dsTavoMobil, the directory query that makeDsTavoMobil builds on
// conTavoMob; the order of entries here is the order every caller gets.
const std::vector<DeclaredColumn> &dsTavoMobilColumns()
{
    // A function-local static is built on the first call only, and C++ runs that initialization
    // once even when two threads make the first call together. Every later call returns the same
    // vector, which lives until the program ends. Each entry gives name, kind, width and the
    // required flag in that order; the literal names are converted when the vector is built, and
    // in this list only the ShortText entries carry a nonzero width, such as pw_hash_type with 23.
    static const std::vector<DeclaredColumn> columns = {
        {"nume_firma", ColumnKind::ShortText, 200, true},
        {"ip", ColumnKind::LongText, 0, false},
        {"port", ColumnKind::Integer, 0, false},
        {"db_name", ColumnKind::LongText, 0, false},
        {"activ", ColumnKind::Boolean, 0, false},
        {"m_site", ColumnKind::Boolean, 0, true},
        {"pw_hash_type", ColumnKind::ShortText, 23, false},
    };
    // Returning a const reference avoids copying the list on each call and keeps callers from
    // changing it.
    return columns;
}

// The dsEmitent query selects every column of emitent, so this list declares the whole row,
// including emitent and operator_parola, the two columns compared with the typed values.
const std::vector<DeclaredColumn> &dsEmitentColumns()
{
    // Built once like the directory list. Boolean, Date, DateTime, Integer and Float entries all
    // have width 0; only ShortText entries carry a width, such as moneda with 3 or operator_parola
    // with 256.
    static const std::vector<DeclaredColumn> columns = {
        {"emitent", ColumnKind::ShortText, 100, true},
        {"emitent_corect", ColumnKind::ShortText, 100, false},
        {"este_emitent", ColumnKind::Boolean, 0, true},
        {"este_operator", ColumnKind::Boolean, 0, true},
        {"este_comisionar", ColumnKind::Boolean, 0, true},
        {"este_sofer", ColumnKind::Boolean, 0, true},
        {"operator_parola", ColumnKind::ShortText, 256, false},
        {"cod_casier_pos", ColumnKind::ShortText, 10, false},
        {"banca_eu_default", ColumnKind::ShortText, 100, false},
        {"cont_banca_eu_default", ColumnKind::ShortText, 28, false},
        {"casa", ColumnKind::ShortText, 50, false},
        {"moneda", ColumnKind::ShortText, 3, false},
        {"magazie_sursa_default", ColumnKind::ShortText, 5, false},
        {"magazie_dest_default", ColumnKind::ShortText, 5, false},
        {"functie", ColumnKind::ShortText, 30, false},
        {"eu_punct_lucru", ColumnKind::ShortText, 50, true},
        {"com_int", ColumnKind::ShortText, 25, false},
        {"loc", ColumnKind::ShortText, 25, false},
        {"nr_obiect", ColumnKind::ShortText, 20, false},
        {"ci_nume", ColumnKind::ShortText, 30, false},
        {"ci_serie", ColumnKind::ShortText, 3, false},
        {"ci_nr", ColumnKind::ShortText, 25, false},
        {"ci_data_elib", ColumnKind::Date, 0, false},
        {"ci_elib", ColumnKind::ShortText, 25, false},
        {"cnp", ColumnKind::ShortText, 25, false},
        {"transport_mijloc", ColumnKind::ShortText, 25, false},
        {"transport_nr", ColumnKind::ShortText, 25, false},
        {"da_nu_schimbare_pl", ColumnKind::Boolean, 0, true},
        {"da_nu_adaugare_partener", ColumnKind::Boolean, 0, true},
        {"da_nu_adaugare_articol", ColumnKind::Boolean, 0, true},
        {"da_nu_acces_la_politica_pret", ColumnKind::Boolean, 0, true},
        {"da_nu_modif_data_listare", ColumnKind::Boolean, 0, true},
        {"da_nu_acces_limita_creditare", ColumnKind::Boolean, 0, true},
        {"prez_of_stoc_fact_cl", ColumnKind::Boolean, 0, true},
        {"prez_of_stoc_av_exp", ColumnKind::Boolean, 0, true},
        {"prez_of_stoc_bte", ColumnKind::Boolean, 0, true},
        {"prez_of_stoc_bc", ColumnKind::Boolean, 0, true},
        {"pret_fact_cl_cu_tva", ColumnKind::Boolean, 0, true},
        {"da_nu_fact_pe_calc", ColumnKind::Boolean, 0, true},
        {"da_nu_modif_nr_fact_pe_calc", ColumnKind::Boolean, 0, true},
        {"da_nu_fact_autocopy", ColumnKind::Boolean, 0, true},
        {"da_nu_aviz_autocopy", ColumnKind::Boolean, 0, true},
        {"da_nu_modif_data_livrare", ColumnKind::Boolean, 0, true},
        {"nr_zile_prezentare_doc", ColumnKind::Integer, 0, false},
        {"data_ins", ColumnKind::Date, 0, true},
        {"da_nu_fact_ci_rosu", ColumnKind::Boolean, 0, false},
        {"em_email_adr", ColumnKind::ShortText, 50, false},
        {"tel_fix", ColumnKind::ShortText, 30, false},
        {"tel_mobil", ColumnKind::ShortText, 30, false},
        {"proc_comisionar", ColumnKind::Float, 0, false},
        {"em_outgoing_email_server", ColumnKind::ShortText, 50, false},
        {"em_outgoing_email_port", ColumnKind::Integer, 0, false},
        {"em_outgoing_email_secure", ColumnKind::Boolean, 0, true},
        {"em_outgoing_email_user", ColumnKind::ShortText, 50, false},
        {"em_outgoing_email_psw", ColumnKind::ShortText, 50, false},
        {"em_outlook", ColumnKind::Boolean, 0, true},
        {"lang", ColumnKind::ShortText, 15, false},
        {"rol_web", ColumnKind::ShortText, 25, false},
        {"rol_win", ColumnKind::ShortText, 25, false},
        {"web_theme", ColumnKind::ShortText, 25, false},
        {"discontinued", ColumnKind::Boolean, 0, true},
        {"data_export", ColumnKind::DateTime, 0, false},
        {"data_import", ColumnKind::DateTime, 0, false},
        {"vede_pret_stoc", ColumnKind::Boolean, 0, false},
        {"da_nu_generare_op", ColumnKind::Boolean, 0, true},
    };
    // The static outlives the call, so the reference stays valid.
    return columns;
}

// Columns of dsAplicatieMob, whose query compares aplicatie_mob in lower case and keeps only rows
// with activ true; the list holds that key, the flag and a LongText note of width 0.
const std::vector<DeclaredColumn> &dsAplicatieMobColumns()
{
    // Built once, on the first call, like the other lists.
    static const std::vector<DeclaredColumn> columns = {
        {"aplicatie_mob", ColumnKind::ShortText, 100, true},
        {"activ", ColumnKind::Boolean, 0, true},
        {"obs", ColumnKind::LongText, 0, false},
    };
    // Same lifetime as the other returned lists.
    return columns;
}

// dsAplicatieMobEmitent pairs an application with an emitent; both key columns are ShortText of
// width 100 marked true, the same as aplicatie_mob and emitent in the two lists above.
const std::vector<DeclaredColumn> &dsAplicatieMobEmitentColumns()
{
    // Built once, on the first call, like the other lists.
    static const std::vector<DeclaredColumn> columns = {
        {"aplicatie_mob", ColumnKind::ShortText, 100, true},
        {"emitent", ColumnKind::ShortText, 100, true},
        {"rol", ColumnKind::LongText, 0, false},
    };
    // Same lifetime as the other returned lists.
    return columns;
}

namespace {
// The company's settings row is long: its columns as a plain table, made
// into the declared columns on first use.
struct ColumnRow {
    // Points at a string literal, which has static storage, so it is still valid whenever
    // dsEuColumns reads it.
    const char *name;
    // Copied unchanged into the declared column.
    ColumnKind kind;
    // Nonzero only for ShortText rows in kEuColumns, for example sector with 1 or eu with 100;
    // every other kind has 0.
    int width;
    // Copied unchanged as the fourth field of the declared column.
    bool required;
};

// Being constexpr, the array is constant data with no run-time construction; the only work is the
// conversion into QStrings in dsEuColumns, and that happens on the first call alone. Its order,
// from cod_cci to reges_cod_act_id_pf, becomes the declared order of the eu row.
constexpr ColumnRow kEuColumns[] = {
    {"cod_cci", ColumnKind::ShortText, 20, true},
    {"atribut_fiscal", ColumnKind::ShortText, 3, false},
    {"tip_societate", ColumnKind::ShortText, 20, false},
    {"reg_comert_jud", ColumnKind::ShortText, 5, false},
    {"reg_comert_nr", ColumnKind::ShortText, 7, false},
    {"reg_comert_data", ColumnKind::Date, 0, false},
    {"reg_comert_jud_suc", ColumnKind::ShortText, 5, false},
    {"reg_comert_nr_suc", ColumnKind::ShortText, 7, false},
    {"reg_comert_data_suc", ColumnKind::Date, 0, false},
    {"cnp_a", ColumnKind::ShortText, 13, false},
    {"eu", ColumnKind::ShortText, 100, false},
    {"eu_sediu", ColumnKind::ShortText, 30, false},
    {"data_incep_activitate", ColumnKind::Date, 0, true},
    {"trezoreria", ColumnKind::ShortText, 100, false},
    {"trezoreria_cont", ColumnKind::ShortText, 28, false},
    {"data_gen_fact", ColumnKind::Date, 0, false},
    {"tara", ColumnKind::ShortText, 3, true},
    {"localit", ColumnKind::ShortText, 30, true},
    {"adresa", ColumnKind::ShortText, 100, true},
    {"telefon", ColumnKind::ShortText, 50, false},
    {"fax", ColumnKind::ShortText, 50, false},
    {"email_adr", ColumnKind::ShortText, 50, false},
    {"web_adr", ColumnKind::ShortText, 50, false},
    {"nr_insp_munca", ColumnKind::ShortText, 15, false},
    {"nr_pers_hand_suta_ang", ColumnKind::Float, 0, false},
    {"da_nu_modif_ore_prez", ColumnKind::Boolean, 0, false},
    {"da_nu_dimin_avans_cu_ret", ColumnKind::Boolean, 0, false},
    {"formula_calcul_co", ColumnKind::ShortText, 30, false},
    {"proc_avans_co", ColumnKind::Float, 0, false},
    {"formula_calcul_avans_q", ColumnKind::ShortText, 30, false},
    {"formula_calcul_penalitati", ColumnKind::Integer, 0, false},
    {"proc_avans", ColumnKind::Float, 0, false},
    {"rotunjire_avans", ColumnKind::Integer, 0, false},
    {"rotunjire_lichidare", ColumnKind::Integer, 0, false},
    {"proc_diminuare_bugetari", ColumnKind::Float, 0, false},
    {"nr_autorizatie_alcool", ColumnKind::ShortText, 30, false},
    {"metoda_stoc", ColumnKind::ShortText, 4, true},
    {"da_nu_scadere_stoc_in_viitor", ColumnKind::Boolean, 0, true},
    {"da_nu_impozit_profit", ColumnKind::Boolean, 0, true},
    {"da_nu_nevoi_firma", ColumnKind::Boolean, 0, true},
    {"da_nu_platitor_tva_in_vama", ColumnKind::Boolean, 0, false},
    {"proc_impozit_profit", ColumnKind::Float, 0, false},
    {"proc_deductibilitate", ColumnKind::Float, 0, false},
    {"prez_of_stoc_fact_cl", ColumnKind::Boolean, 0, true},
    {"da_nu_postcalcul", ColumnKind::Boolean, 0, true},
    {"prez_of_stoc_av_exp", ColumnKind::Boolean, 0, true},
    {"prez_of_stoc_bte", ColumnKind::Boolean, 0, true},
    {"prez_of_stoc_bc", ColumnKind::Boolean, 0, true},
    {"pret_fact_cl_cu_tva", ColumnKind::Boolean, 0, true},
    {"pret_nir_cu_tva", ColumnKind::Boolean, 0, true},
    {"pret_cmd_client_cu_tva", ColumnKind::Boolean, 0, true},
    {"da_nu_tva_neexigibil", ColumnKind::Boolean, 0, true},
    {"da_nu_list_fact_pr_ctl", ColumnKind::Boolean, 0, true},
    {"da_nu_list_fact_neop_stoc", ColumnKind::Boolean, 0, true},
    {"da_nu_bon_pe_calc", ColumnKind::Boolean, 0, true},
    {"da_nu_cmd_pe_extrasb", ColumnKind::Boolean, 0, true},
    {"da_nu_fact_pe_calc", ColumnKind::Boolean, 0, true},
    {"da_nu_fact_autocopy", ColumnKind::Boolean, 0, true},
    {"da_nu_aviz_autocopy", ColumnKind::Boolean, 0, true},
    {"da_nu_nir_in_mag_dest", ColumnKind::Boolean, 0, true},
    {"tip_contabilitate", ColumnKind::ShortText, 20, true},
    {"da_nu_politica_pret_punct_lucru", ColumnKind::Boolean, 0, true},
    {"da_nu_nota_c_fara_restrictie", ColumnKind::Boolean, 0, true},
    {"da_nu_mon_cont_tip_doc", ColumnKind::Boolean, 0, true},
    {"data_denominare", ColumnKind::Date, 0, true},
    {"da_nu_balanta_pe_obiective", ColumnKind::Boolean, 0, true},
    {"da_nu_rezervare_stoc", ColumnKind::Boolean, 0, true},
    {"da_nu_contare_avz_c", ColumnKind::Boolean, 0, true},
    {"da_nu_contare_nirad", ColumnKind::Boolean, 0, true},
    {"norma", ColumnKind::Float, 0, true},
    {"data_avans", ColumnKind::Date, 0, false},
    {"data_lichidare", ColumnKind::Date, 0, false},
    {"strada", ColumnKind::ShortText, 50, false},
    {"nr_strada", ColumnKind::ShortText, 10, false},
    {"bloc", ColumnKind::ShortText, 10, false},
    {"scara", ColumnKind::ShortText, 5, false},
    {"etaj", ColumnKind::ShortText, 5, false},
    {"apt", ColumnKind::ShortText, 5, false},
    {"sector", ColumnKind::ShortText, 1, false},
    {"cod_postal_adresa", ColumnKind::ShortText, 6, false},
    {"sup_eu_denumire", ColumnKind::ShortText, 100, false},
    {"sup_eu_cui", ColumnKind::ShortText, 13, false},
    {"eu_cui", ColumnKind::ShortText, 13, false},
    {"eu_cif", ColumnKind::ShortText, 13, false},
    {"eu_reprezentant_legal", ColumnKind::ShortText, 100, false},
    {"val_limita_casa_lei", ColumnKind::Float, 0, false},
    {"proc_penaliz_intirziere", ColumnKind::Float, 0, false},
    {"cod_forma_proprietate", ColumnKind::Float, 0, false},
    {"cod_forma_organizare", ColumnKind::Float, 0, false},
    {"cod_tip_societate", ColumnKind::Float, 0, false},
    {"cod_caen", ColumnKind::ShortText, 6, false},
    {"cod_siruta", ColumnKind::Float, 0, false},
    {"tip_administrare_soc", ColumnKind::ShortText, 50, false},
    {"capital_social", ColumnKind::ShortText, 100, false},
    {"da_nu_autoinchidere_cmd_client", ColumnKind::Boolean, 0, true},
    {"da_nu_autoinchidere_cmd_furn", ColumnKind::Boolean, 0, true},
    {"da_nu_institutie_publica", ColumnKind::Boolean, 0, true},
    {"casa_asig_sanatate", ColumnKind::ShortText, 2, false},
    {"nr_licenta_turism", ColumnKind::ShortText, 20, false},
    {"da_nu_balanta_pe_subunitati", ColumnKind::Boolean, 0, true},
    {"da_nu_b_casa_stoc", ColumnKind::Boolean, 0, true},
    {"da_nu_b_casa_articol", ColumnKind::Boolean, 0, true},
    {"da_nu_salarii_in_postcalcul", ColumnKind::Boolean, 0, true},
    {"da_nu_turism_in_comision", ColumnKind::Boolean, 0, true},
    {"da_nu_confirmare_comanda", ColumnKind::Boolean, 0, true},
    {"da_nu_micro_intreprindere", ColumnKind::Boolean, 0, true},
    {"da_nu_tva_nededus_cont_separat", ColumnKind::Boolean, 0, true},
    {"jas_ip", ColumnKind::LongText, 0, false},
    {"jas_ip_ext", ColumnKind::LongText, 0, false},
    {"mod_plata_tva", ColumnKind::ShortText, 20, false},
    {"gln", ColumnKind::ShortText, 13, false},
    {"reges_cod_tip_angajator", ColumnKind::ShortText, 20, false},
    {"reges_cod_forma_organizare", ColumnKind::ShortText, 70, false},
    {"reges_cod_forma_juridica", ColumnKind::ShortText, 48, false},
    {"reges_cod_tip_societate", ColumnKind::ShortText, 30, false},
    {"reges_cod_forma_proprietate", ColumnKind::ShortText, 8, false},
    {"reges_cod_act_id_pf", ColumnKind::ShortText, 25, false},
};
} // namespace

// Returns the declared columns of dsEu, the query that selects every row of eu with no parameters.
const std::vector<DeclaredColumn> &dsEuColumns()
{
    // The immediately invoked lambda runs once, on the first call, and its result initializes the
    // static; C++ makes that initialization happen once even under concurrent first calls.
    static const std::vector<DeclaredColumn> columns = [] {
        // Filled locally and handed to the static whole, so no caller sees a partly built list.
        std::vector<DeclaredColumn> declared;
        // std::size gives the array's entry count at compile time, so the vector allocates once
        // instead of growing while entries are pushed.
        declared.reserve(std::size(kEuColumns));
        // Rows are visited in array order, so the declared order is exactly the order of
        // kEuColumns.
        for (const ColumnRow &row : kEuColumns)
            declared.push_back({QString::fromLatin1(row.name), row.kind, row.width, row.required});
        // The local vector is moved or elided into the static, not copied a second time.
        return declared;
    }();
    // Same lifetime as the other returned lists: the reference stays valid until the program ends.
    return columns;
}
} // namespace wifv
