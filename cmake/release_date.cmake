# palconv_changelog_date(CHANGELOG DAY_VAR EPOCH_VAR): the signature of the
# newest entry of a Debian changelog, as its day written YYYY-MM-DD and as
# seconds since 1970 UTC. Fails on a changelog without a dated signature.
function(palconv_changelog_date changelog day_var epoch_var)
  file(STRINGS ${changelog} signature REGEX "^ -- " LIMIT_COUNT 1)
  set(date "([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9])")
  set(time "([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])")
  if(NOT signature MATCHES "${date} ${time}")
    message(FATAL_ERROR "${changelog}: no dated ' -- ' signature line")
  endif()
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  math(EXPR month "${month} + 1")
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})

  # Days since 1970-01-01 of a proleptic Gregorian date, counting years from
  # March so that the leap day comes last.
  if(month GREATER 2)
    math(EXPR y "${year}")
    math(EXPR m "${month} - 3")
  else()
    math(EXPR y "${year} - 1")
    math(EXPR m "${month} + 9")
  endif()
  math(EXPR days "${y} * 365 + ${y} / 4 - ${y} / 100 + ${y} / 400 + (153 * ${m} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR zone "${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60")
  math(EXPR epoch "${days} * 86400 + ${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6} - (${CMAKE_MATCH_7}${zone})")

  string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
  string(REGEX REPLACE "^([0-9])$" "0\\1" day ${day})
  set(${day_var} ${year}-${month}-${day} PARENT_SCOPE)
  set(${epoch_var} ${epoch} PARENT_SCOPE)
endfunction()

# Included by the project: the date of the manual page.
if(DEFINED PROJECT_SOURCE_DIR)
  palconv_changelog_date(${PROJECT_SOURCE_DIR}/packaging/changelog PALCONV_RELEASE_DATE PALCONV_RELEASE_EPOCH)
endif()
