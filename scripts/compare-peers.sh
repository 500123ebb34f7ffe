#!/usr/bin/env bash
# Measures the installed Tarnova LV2 and the open-source peer equalisers with the shared lv2bench
# harness, all set to the same five-band curve, one line per plug-in and block size.
#
#   scripts/compare-peers.sh LV2BENCH [SECONDS] [BLOCK...]
#
# Needs the peers' Debian packages: swh-lv2 lsp-plugins-lv2 eq10q calf-plugins x42-plugins.
set -euo pipefail

bench="$1"
seconds="${2:-20}"
shift 2 || true
blocks=("${@:-32 64 1024}")
[ ${#blocks[@]} -gt 0 ] || blocks=(32 64 1024)

run()
{
    local name="$1"; shift
    for block in ${blocks[@]}; do
        printf '%-16s ' "$name"
        "$bench" "$@" --block "$block" --seconds "$seconds" 2>/dev/null | sed 's/^[^ ]* //'
    done
}

run tarnova urn:vornik:tarnova --patch type1=1 --patch freq1=100 --patch gain1=6 --patch type2=2 --patch freq2=300 \
    --patch gain2=-4 --patch q2=1 --patch freq3=1000 --patch gain3=3 --patch type4=2 --patch freq4=3000 --patch gain4=-3 \
    --patch q4=1 --patch type5=3 --patch freq5=8000 --patch gain5=4
run swh-triplePara http://plugin.org.uk/swh-plugins/triplePara --set fc_L=100 --set gain_L=6 --set fc_1=300 --set gain_1=-4 \
    --set fc_2=1000 --set gain_2=3 --set fc_3=3000 --set gain_3=-3 --set fc_H=8000 --set gain_H=4
run lsp-para-x16 http://lsp-plug.in/plugins/lv2/para_equalizer_x16_stereo --set ft_0=5 --set f_0=100 --set g_0=1.995 \
    --set q_0=0.707 --set ft_1=1 --set f_1=300 --set g_1=0.631 --set q_1=1 --set ft_2=1 --set f_2=1000 --set g_2=1.413 \
    --set q_2=1 --set ft_3=1 --set f_3=3000 --set g_3=0.708 --set q_3=1 --set ft_4=3 --set f_4=8000 --set g_4=1.585 --set q_4=0.707
run eq10q-6 http://eq10q.sourceforge.net/eq/eq6qs --set filter2_enable=1 --set filter2_type=9 --set filter2_freq=100 \
    --set filter2_gain=6 --set filter2_q=0.7 --set filter3_enable=1 --set filter3_type=11 --set filter3_freq=300 \
    --set filter3_gain=-4 --set filter3_q=1 --set filter4_enable=1 --set filter4_type=11 --set filter4_freq=1000 \
    --set filter4_gain=3 --set filter4_q=1 --set filter5_enable=1 --set filter5_type=11 --set filter5_freq=3000 \
    --set filter5_gain=-3 --set filter5_q=1 --set filter6_enable=1 --set filter6_type=10 --set filter6_freq=8000 \
    --set filter6_gain=4 --set filter6_q=0.7
run calf-5band http://calf.sourceforge.net/plugins/Equalizer5Band --set ls_active=1 --set ls_freq=100 --set ls_level=1.995 \
    --set p1_active=1 --set p1_freq=300 --set p1_level=0.631 --set p1_q=1 --set p2_active=1 --set p2_freq=1000 \
    --set p2_level=1.413 --set p2_q=1 --set p3_active=1 --set p3_freq=3000 --set p3_level=0.708 --set p3_q=1 \
    --set hs_active=1 --set hs_freq=8000 --set hs_level=1.585
run x42-fil4 'http://gareus.org/oss/lv2/fil4#stereo' --set LSfreq=100 --set LSgain=6 --set freq1=300 --set gain1=-4 \
    --set freq2=1000 --set gain2=3 --set freq3=3000 --set gain3=-3 --set sec4=0 --set HSfreq=8000 --set HSgain=4
