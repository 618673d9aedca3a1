/*
 * Defines the countries as one table in which each row ties a constant to its stored name and its
 * label key, and then turns that table into an enumeration. Keeping the three together in a row
 * means that a country is added or changed in a single place. The rows follow the alphabetical
 * order of the constants, not of the translated labels, so a list sorted for the user's language
 * has to be sorted by its labels.
 */
#pragma once

#include "enumeration/LabelledEnum.h"

// X(CONSTANT, "stored English name", label key). The stored names are what
// patient records keep, so they must never change; the labels come from the
// text bundles in the current language.
#define CLINIVERON_COUNTRIES(X)                                                                           \
    X(AFGHANISTAN, "Afghanistan", afghanistan)                                                            \
    X(ALBANIA, "Albania", albania)                                                                        \
    X(ALGERIA, "Algeria", algeria)                                                                        \
    X(AMERICAN_SAMOA, "American Samoa", americanSamoa)                                                    \
    X(ANDORRA, "Andorra", andorra)                                                                        \
    X(ANGOLA, "Angola", angola)                                                                           \
    X(ANGUILLA, "Anguilla", anguilla)                                                                     \
    X(ANTARCTICA, "Antarctica", antarctica)                                                               \
    X(ANTIGUA_AND_BARBUDA, "Antigua and Barbuda", antiguaAndBarbuda)                                      \
    X(ARGENTINA, "Argentina", argentina)                                                                  \
    X(ARMENIA, "Armenia", armenia)                                                                        \
    X(ARUBA, "Aruba", aruba)                                                                              \
    X(AUSTRALIA, "Australia", australia)                                                                  \
    X(AUSTRIA, "Austria", austria)                                                                        \
    X(AZERBAIJAN, "Azerbaijan", azerbaijan)                                                               \
    X(BAHAMAS, "Bahamas", bahamas)                                                                        \
    X(BAHRAIN, "Bahrain", bahrain)                                                                        \
    X(BANGLADESH, "Bangladesh", bangladesh)                                                               \
    X(BARBADOS, "Barbados", barbados)                                                                     \
    X(BELARUS, "Belarus", belarus)                                                                        \
    X(BELGIUM, "Belgium", belgium)                                                                        \
    X(BELIZE, "Belize", belize)                                                                           \
    X(BENIN, "Benin", benin)                                                                              \
    X(BERMUDA, "Bermuda", bermuda)                                                                        \
    X(BHUTAN, "Bhutan", bhutan)                                                                           \
    X(BOLIVIA, "Bolivia", bolivia)                                                                        \
    X(BOSNIA_AND_HERZEGOVINA, "Bosnia and Herzegovina", bosniaAndHerzegovina)                             \
    X(BOTSWANA, "Botswana", botswana)                                                                     \
    X(BRAZIL, "Brazil", brazil)                                                                           \
    X(BRITISH_VIRGIN_ISLANDS, "British Virgin Islands", britishVirginIslands)                             \
    X(BRUNEI_DARUSSALAM, "Brunei Darussalam", bruneiDarussalam)                                           \
    X(BULGARIA, "Bulgaria", bulgaria)                                                                     \
    X(BURKINA_FASO, "Burkina Faso", burkinaFaso)                                                          \
    X(BURUNDI, "Burundi", burundi)                                                                        \
    X(CAMBODIA, "Cambodia", cambodia)                                                                     \
    X(CAMEROON, "Cameroon", cameroon)                                                                     \
    X(CANADA, "Canada", canada)                                                                           \
    X(CAPE_VERDE, "Cape Verde", capeVerde)                                                                \
    X(CENTRAL_AFRICAN_REPUBLIC, "Central African Republic", centralAfricanRepublic)                       \
    X(CHAD, "Chad", chad)                                                                                 \
    X(CHILE, "Chile", chile)                                                                              \
    X(CHINA, "China", china)                                                                              \
    X(COLOMBIA, "Colombia", colombia)                                                                     \
    X(COMOROS, "Comoros", comoros)                                                                        \
    X(CONGO, "Congo", congo)                                                                              \
    X(COSTA_RICA, "Costa Rica", costaRica)                                                                \
    X(COTE_D_IVOIRE, "Cote d'Ivoire", coteDIvoire)                                                        \
    X(CROATIA, "Croatia", croatia)                                                                        \
    X(CUBA, "Cuba", cuba)                                                                                 \
    X(CYPRUS, "Cyprus", cyprus)                                                                           \
    X(CZECH_REPUBLIC, "Czech Republic", czechRepublic)                                                    \
    X(DEMOCRATIC_REPUBLIC_OF_THE_CONGO, "Democratic Republic of the Congo", democraticRepublicOfTheCongo) \
    X(DENMARK, "Denmark", denmark)                                                                        \
    X(DJIBOUTI, "Djibouti", djibouti)                                                                     \
    X(DOMINICA, "Dominica", dominica)                                                                     \
    X(DOMINICAN_REPUBLIC, "Dominican Republic", dominicanRepublic)                                        \
    X(EAST_TIMOR, "East Timor", eastTimor)                                                                \
    X(ECUADOR, "Ecuador", ecuador)                                                                        \
    X(EGYPT, "Egypt", egypt)                                                                              \
    X(EL_SALVADOR, "El Salvador", elSalvador)                                                             \
    X(EQUATORIAL_GUINEA, "Equatorial Guinea", equatorialGuinea)                                           \
    X(ERITREA, "Eritrea", eritrea)                                                                        \
    X(ESTONIA, "Estonia", estonia)                                                                        \
    X(ETHIOPIA, "Ethiopia", ethiopia)                                                                     \
    X(FAROE_ISLANDS, "Faroe Islands", faroeIslands)                                                       \
    X(FIJI, "Fiji", fiji)                                                                                 \
    X(FINLAND, "Finland", finland)                                                                        \
    X(FRANCE, "France", france)                                                                           \
    X(FRENCH_GUIANA, "French Guiana", frenchGuiana)                                                       \
    X(FRENCH_POLYNESIA, "French Polynesia", frenchPolynesia)                                              \
    X(GABON, "Gabon", gabon)                                                                              \
    X(GAMBIA, "Gambia", gambia)                                                                           \
    X(GEORGIA, "Georgia", georgia)                                                                        \
    X(GERMANY, "Germany", germany)                                                                        \
    X(GHANA, "Ghana", ghana)                                                                              \
    X(GREECE, "Greece", greece)                                                                           \
    X(GREENLAND, "Greenland", greenland)                                                                  \
    X(GRENADA, "Grenada", grenada)                                                                        \
    X(GUADELOUPE, "Guadeloupe", guadeloupe)                                                               \
    X(GUAM, "Guam", guam)                                                                                 \
    X(GUATEMALA, "Guatemala", guatemala)                                                                  \
    X(GUINEA, "Guinea", guinea)                                                                           \
    X(GUINEA_BISSAU, "Guinea-Bissau", guineaBissau)                                                       \
    X(GUYANA, "Guyana", guyana)                                                                           \
    X(HAITI, "Haiti", haiti)                                                                              \
    X(HONDURAS, "Honduras", honduras)                                                                     \
    X(HONG_KONG, "Hong Kong", hongKong)                                                                   \
    X(HUNGARY, "Hungary", hungary)                                                                        \
    X(ICELAND, "Iceland", iceland)                                                                        \
    X(INDIA, "India", india)                                                                              \
    X(INDONESIA, "Indonesia", indonesia)                                                                  \
    X(IRAN, "Iran", iran)                                                                                 \
    X(IRAQ, "Iraq", iraq)                                                                                 \
    X(IRELAND, "Ireland", ireland)                                                                        \
    X(ISRAEL, "Israel", israel)                                                                           \
    X(ITALY, "Italy", italy)                                                                              \
    X(JAMAICA, "Jamaica", jamaica)                                                                        \
    X(JAPAN, "Japan", japan)                                                                              \
    X(JORDAN, "Jordan", jordan)                                                                           \
    X(JUBA, "Juba", juba)                                                                                 \
    X(KAZAKHSTAN, "Kazakhstan", kazakhstan)                                                               \
    X(KENYA, "Kenya", kenya)                                                                              \
    X(KIRIBATI, "Kiribati", kiribati)                                                                     \
    X(KUWAIT, "Kuwait", kuwait)                                                                           \
    X(KYRGYZSTAN, "Kyrgyzstan", kyrgyzstan)                                                               \
    X(LAO, "Lao", lao)                                                                                    \
    X(LATVIA, "Latvia", latvia)                                                                           \
    X(LEBANON, "Lebanon", lebanon)                                                                        \
    X(LESOTHO, "Lesotho", lesotho)                                                                        \
    X(LIBERIA, "Liberia", liberia)                                                                        \
    X(LIBYA, "Libya", libya)                                                                              \
    X(LIECHTENSTEIN, "Liechtenstein", liechtenstein)                                                      \
    X(LITHUANIA, "Lithuania", lithuania)                                                                  \
    X(LUXEMBOURG, "Luxembourg", luxembourg)                                                               \
    X(MACAO, "Macao", macao)                                                                              \
    X(MACEDONIA, "Macedonia", macedonia)                                                                  \
    X(MADAGASCAR, "Madagascar", madagascar)                                                               \
    X(MALAWI, "Malawi", malawi)                                                                           \
    X(MALAYSIA, "Malaysia", malaysia)                                                                     \
    X(MALDIVES, "Maldives", maldives)                                                                     \
    X(MALI, "Mali", mali)                                                                                 \
    X(MALTA, "Malta", malta)                                                                              \
    X(MARSHALL_ISLANDS, "Marshall Islands", marshallIslands)                                              \
    X(MARTINIQUE, "Martinique", martinique)                                                               \
    X(MAURITANIA, "Mauritania", mauritania)                                                               \
    X(MAURITIUS, "Mauritius", mauritius)                                                                  \
    X(MEXICO, "Mexico", mexico)                                                                           \
    X(MICRONESIA, "Micronesia", micronesia)                                                               \
    X(MOLDOVA, "Moldova", moldova)                                                                        \
    X(MONACO, "Monaco", monaco)                                                                           \
    X(MONGOLIA, "Mongolia", mongolia)                                                                     \
    X(MONTENEGRO, "Montenegro", montenegro)                                                               \
    X(MONTSERRAT, "Montserrat", montserrat)                                                               \
    X(MOROCCO, "Morocco", morocco)                                                                        \
    X(MOZAMBIQUE, "Mozambique", mozambique)                                                               \
    X(MYANMAR, "Myanmar", myanmar)                                                                        \
    X(NAMIBIA, "Namibia", namibia)                                                                        \
    X(NAURU, "Nauru", nauru)                                                                              \
    X(NEPAL, "Nepal", nepal)                                                                              \
    X(NETHERLANDS, "Netherlands", netherlands)                                                            \
    X(NETHERLANDS_ANTILLES, "Netherlands Antilles", netherlandsAntilles)                                  \
    X(NEW_CALEDONIA, "New Caledonia", newCaledonia)                                                       \
    X(NEW_ZEALAND, "New Zealand", newZealand)                                                             \
    X(NICARAGUA, "Nicaragua", nicaragua)                                                                  \
    X(NIGER, "Niger", niger)                                                                              \
    X(NIGERIA, "Nigeria", nigeria)                                                                        \
    X(NORTH_KOREA, "North Korea", northKorea)                                                             \
    X(NORTHERN_MARIANA_ISLANDS, "Northern Mariana Islands", northernMarianaIslands)                       \
    X(NORWAY, "Norway", norway)                                                                           \
    X(OMAN, "Oman", oman)                                                                                 \
    X(PAKISTAN, "Pakistan", pakistan)                                                                     \
    X(PALAU, "Palau", palau)                                                                              \
    X(PALESTINE, "Palestine", palestine)                                                                  \
    X(PANAMA, "Panama", panama)                                                                           \
    X(PAPUA_NEW_GUINEA, "Papua New Guinea", papuaNewGuinea)                                               \
    X(PARAGUAY, "Paraguay", paraguay)                                                                     \
    X(PERU, "Peru", peru)                                                                                 \
    X(PHILIPPINES, "Philippines", philippines)                                                            \
    X(PITCAIRN_ISLAND, "Pitcairn Island", pitcairnIsland)                                                 \
    X(POLAND, "Poland", poland)                                                                           \
    X(PORTUGAL, "Portugal", portugal)                                                                     \
    X(PUERTO_RICO, "Puerto Rico", puertoRico)                                                             \
    X(QATAR, "Qatar", qatar)                                                                              \
    X(ROMANIA, "Romania", romania)                                                                        \
    X(RUSSIA, "Russia", russia)                                                                           \
    X(RWANDA, "Rwanda", rwanda)                                                                           \
    X(SAINT_KITTS_AND_NEVIS, "Saint Kitts and Nevis", saintKittsAndNevis)                                 \
    X(SAINT_LUCIA, "Saint Lucia", saintLucia)                                                             \
    X(SAINT_VINCENT_AND_THE_GRENADINES, "Saint Vincent and the Grenadines", saintVincentAndTheGrenadines) \
    X(SAMOA, "Samoa", samoa)                                                                              \
    X(SAN_MARINO, "San Marino", sanMarino)                                                                \
    X(SAO_TOME_AND_PRINCIPE, "Sao Tome and Príncipe", saoTomeAndPrincipe)                                 \
    X(SAUDI_ARABIA, "Saudi Arabia", saudiArabia)                                                          \
    X(SENEGAL, "Senegal", senegal)                                                                        \
    X(SERBIA, "Serbia", serbia)                                                                           \
    X(SEYCHELLES, "Seychelles", seychelles)                                                               \
    X(SIERRA_LEONE, "Sierra Leone", sierraLeone)                                                          \
    X(SINGAPORE, "Singapore", singapore)                                                                  \
    X(SLOVAKIA, "Slovakia", slovakia)                                                                     \
    X(SLOVENIA, "Slovenia", slovenia)                                                                     \
    X(SOLOMON_ISLANDS, "Solomon Islands", solomonIslands)                                                 \
    X(SOMALIA, "Somalia", somalia)                                                                        \
    X(SOUTH_AFRICA, "South Africa", southAfrica)                                                          \
    X(SOUTH_KOREA, "South Korea", southKorea)                                                             \
    X(SPAIN, "Spain", spain)                                                                              \
    X(SRI_LANKA, "Sri Lanka", sriLanka)                                                                   \
    X(SUDAN, "Sudan", sudan)                                                                              \
    X(SURINAME, "Suriname", suriname)                                                                     \
    X(SWAZILAND, "Swaziland", swaziland)                                                                  \
    X(SWEDEN, "Sweden", sweden)                                                                           \
    X(SWITZERLAND, "Switzerland", switzerland)                                                            \
    X(SYRIA, "Syria", syria)                                                                              \
    X(TAIWAN, "Taiwan", taiwan)                                                                           \
    X(TAJIKISTAN, "Tajikistan", tajikistan)                                                               \
    X(TANZANIA, "Tanzania", tanzania)                                                                     \
    X(THAILAND, "Thailand", thailand)                                                                     \
    X(TIBET, "Tibet", tibet)                                                                              \
    X(TIMOR_LESTE, "Timor-Leste", timorLeste)                                                             \
    X(TOGO, "Togo", togo)                                                                                 \
    X(TONGA, "Tonga", tonga)                                                                              \
    X(TRINIDAD_AND_TOBAGO, "Trinidad and Tobago", trinidadAndTobago)                                      \
    X(TUNISIA, "Tunisia", tunisia)                                                                        \
    X(TURKEY, "Turkey", turkey)                                                                           \
    X(TURKMENISTAN, "Turkmenistan", turkmenistan)                                                         \
    X(TUVALU, "Tuvalu", tuvalu)                                                                           \
    X(UGANDA, "Uganda", uganda)                                                                           \
    X(UKRAINE, "Ukraine", ukraine)                                                                        \
    X(UNITED_ARAB_EMIRATES, "United Arab Emirates", unitedArabEmirates)                                   \
    X(UNITED_KINGDOM, "United Kingdom", unitedKingdom)                                                    \
    X(UNITED_STATES, "United States", unitedStates)                                                       \
    X(URUGUAY, "Uruguay", uruguay)                                                                        \
    X(US_VIRGIN_ISLANDS, "U.S. Virgin Islands", usVirginIslands)                                          \
    X(UZBEKISTAN, "Uzbekistan", uzbekistan)                                                               \
    X(VANUATU, "Vanuatu", vanuatu)                                                                        \
    X(VATICAN_CITY_STATE, "Vatican City State", vaticanCityState)                                         \
    X(VENEZUELA, "Venezuela", venezuela)                                                                  \
    X(VIETNAM, "Vietnam", vietnam)                                                                        \
    X(YEMEN, "Yemen", yemen)                                                                              \
    X(ZAMBIA, "Zambia", zambia)                                                                           \
    X(ZIMBABWE, "Zimbabwe", zimbabwe)

// Passes the table by name, so the enumeration macro can apply its own X to every row. The stored
// name can't be derived from the constant: US_VIRGIN_ISLANDS is kept as "U.S. Virgin Islands",
// COTE_D_IVOIRE as "Cote d'Ivoire", and SAO_TOME_AND_PRINCIPE has an accented í, which needs this
// source to be read in the right encoding. EAST_TIMOR and TIMOR_LESTE are separate rows with
// separate stored names; merging them would leave one of those names without a constant. In the
// table every row but the last ends in a backslash with nothing after it.
CLINIVERON_LABELLED_ENUM(Country, CLINIVERON_COUNTRIES)
