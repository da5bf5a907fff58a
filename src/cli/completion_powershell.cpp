#include "cli/completion_script.h"

namespace cli {
namespace {

// "-lt" leaves out the word that ends at the cursor: in "app get" with the cursor at 7, only "app"
// counts as before it. The Count checks guard the ranges, because 1..0 and 0..-1 run backwards in
// PowerShell and would pick wrong elements. A missing note is replaced by the word, as
// CompletionResult rejects an empty tooltip.
constexpr std::string_view kPowerShell = R"PS(# powershell completion for @NAME@
#
# Load into the current shell:  @NAME@ completion powershell | Out-String | Invoke-Expression
# The candidates come from "@NAME@ @REQUEST@ <words typed so far>".

Register-ArgumentCompleter -Native -CommandName @QNAME@ -ScriptBlock {
    param($WordToComplete, $CommandAst, $CursorPosition)

    # The words before the one under the cursor, as typed; the first is the program.
    $before = @($CommandAst.CommandElements |
        Where-Object { $_.Extent.EndOffset -lt $CursorPosition } |
        ForEach-Object { $_.Extent.Text })
    $program = $before[0]
    $words = @()
    if ($before.Count -gt 1) { $words = $before[1..($before.Count - 1)] }

    # Older PowerShell drops empty arguments to native programs; quote them there.
    $current = $WordToComplete
    if ($current -eq '' -and ($PSVersionTable.PSVersion -lt [version]'7.3' -or
            $PSNativeCommandArgumentPassing -eq 'Legacy')) {
        $current = '""'
    }

    $reply = @(& $program '@REQUEST@' @words $current 2>$null)
    if ($reply.Count -eq 0) { return }
    # The last line is ":" and the directive; anything else is no reply of ours.
    if ($reply[-1] -notmatch '^:(\d+)$') { return }
    $directive = [int]$Matches[1]
    if ($directive -band @ERROR@) { return '' }

    $lines = @()
    if ($reply.Count -gt 1) { $lines = $reply[0..($reply.Count - 2)] }
    $results = @()
    foreach ($line in $lines) {
        if ($line -eq '') { continue }
        $word, $note = $line -split "`t", 2
        if (@DESC@ -eq 0 -or -not $note) { $note = $word }
        $text = $word
        if ($word -match '[\s''"`$(){};,&|@#<>]') { $text = "'" + ($word -replace "'", "''") + "'" }
        $results += [System.Management.Automation.CompletionResult]::new(
            $text, $word, 'ParameterValue', $note)
    }
    if ($results.Count -gt 0) { return $results }
    if ($directive -band @DIRS@) {
        # Directory names only: PowerShell's own path completion, its directories
        # kept; in a word "--name=value", for what follows the "=".
        $head, $path = '', $WordToComplete
        if ($path -match '^(--[^=]+=)(.*)$') { $head, $path = $Matches[1], $Matches[2] }
        $results = @([System.Management.Automation.CompletionCompleters]::CompleteFilename($path) |
            Where-Object { $_.ResultType -eq 'ProviderContainer' } |
            ForEach-Object { [System.Management.Automation.CompletionResult]::new(
                $head + $_.CompletionText, $_.ListItemText, 'ProviderContainer', $_.ToolTip) })
        if ($results.Count -gt 0) { return $results }
        return ''
    }
    # Nothing to offer: an empty answer keeps PowerShell from offering file names.
    if ($directive -band @NOFILES@) { return '' }
}
)PS";

}  // namespace

// The quoted name is used only for the registration; the block calls the program by the first word
// as typed, so a path before the name still works.
std::string PowerShellScript(std::string_view program, bool descriptions) {
  return FillScript(kPowerShell, program, descriptions, QuotePowerShell);
}

}  // namespace cli
